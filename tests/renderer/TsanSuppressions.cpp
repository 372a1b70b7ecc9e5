// Libraries ThreadSanitizer does not instrument hand data between their own threads with atomics
// it cannot see: Mesa's software rasterizer, Qt's X11 event reader, FFmpeg's decoder threads.
// This program's own races still show.
extern "C" const char* __tsan_default_suppressions()
{
    return "called_from_lib:swrast_dri.so\n"
           "race:swrast_dri.so\n"
           "race:libQt6XcbQpa.so\n"
           "race:libQt6Core.so\n"
           "race:libxcb.so\n"
           "race:libavcodec.so\n"
           "race:libavutil.so\n"
           "race:libavformat.so\n";
}
