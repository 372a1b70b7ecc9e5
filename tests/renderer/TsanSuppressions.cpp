// Libraries ThreadSanitizer does not instrument hand data between their own threads with atomics
// it cannot see: Mesa's software rasterizer, Qt's X11 event reader, FFmpeg's decoder threads.
// This program's own races still show.
extern "C" const char* __tsan_default_suppressions()
{
    return "called_from_lib:swrast_dri.so\n"
           "called_from_lib:libQt6Core.so\n"
           "called_from_lib:libavcodec.so\n"
           "called_from_lib:libavutil.so\n"
           "called_from_lib:libavformat.so\n";
}
