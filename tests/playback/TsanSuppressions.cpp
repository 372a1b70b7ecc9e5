// The controller's tests decode with FFmpeg, whose worker threads hand buffers over inside
// libraries ThreadSanitizer does not instrument; races in this program's own code still show.
// Likewise Qt's event queue: a queued call's event is made on the posting thread and freed on the
// GUI thread inside Qt. (What the subtitle loaders hand over goes through a mutex of ours.)
extern "C" const char* __tsan_default_suppressions()
{
    return "called_from_lib:libavcodec.so\n"
           "called_from_lib:libavutil.so\n"
           "called_from_lib:libavformat.so\n"
           "called_from_lib:libswscale.so\n"
           "called_from_lib:libswresample.so\n"
           "called_from_lib:libdav1d.so\n";
}
