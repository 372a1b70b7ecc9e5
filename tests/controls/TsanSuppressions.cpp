// Libraries ThreadSanitizer does not instrument hand data between their own threads with atomics
// it cannot see: FFmpeg's decoder threads and Qt's pooled threads that scale images.
// This program's own races still show.
extern "C" const char* __tsan_default_suppressions()
{
    return "race:libQt6Core.so\n"
           "race:libQt6Gui.so\n"
           "race:libavcodec.so\n"
           "race:libavutil.so\n"
           "race:libavformat.so\n";
}
