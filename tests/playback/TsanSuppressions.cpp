// The controller's tests decode with FFmpeg, whose worker threads hand buffers over inside
// libraries ThreadSanitizer does not instrument; races in this program's own code still show.
// Likewise Qt's event queue: a queued call's event is made on the posting thread and freed on the
// GUI thread inside Qt. (What the subtitle loaders hand over goes through a mutex of ours.)
extern "C" const char* __tsan_default_suppressions()
{
    return "race:libavcodec.so\n"
           "race:libavutil.so\n"
           "race:libavformat.so\n"
           "race:libswscale.so\n"
           "race:libswresample.so\n"
           "race:libdav1d.so\n"
           "race:QMetaObject::invokeMethod\n"
           "race:QMetaMethod::invoke\n";
}
