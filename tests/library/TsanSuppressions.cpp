// The scan and thumbnail thread probes and decodes with FFmpeg, whose worker threads hand buffers
// over inside libraries ThreadSanitizer does not instrument; Qt's event queue makes a queued
// call's event on the posting thread and frees it on the GUI thread inside Qt. Races in this
// program's own code are still reported.
extern "C" const char* __tsan_default_suppressions()
{
    return "race:libavcodec.so\n"
           "race:libavutil.so\n"
           "race:libavformat.so\n"
           "race:libswscale.so\n"
           "race:libdav1d.so\n"
           "race:QMetaObject::invokeMethod\n"
           "race:QMetaMethod::invoke\n";
}
