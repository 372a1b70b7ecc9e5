// FFmpeg's worker threads hand buffers over inside uninstrumented libraries, and a job's queued
// result is made on its thread and freed on the GUI thread inside Qt, which ThreadSanitizer does
// not see either. Races in this program's own code are still reported.
extern "C" const char* __tsan_default_suppressions()
{
    return "race:libavcodec.so\n"
           "race:libavutil.so\n"
           "race:libavformat.so\n"
           "race:libswscale.so\n"
           "race:libdav1d.so\n"
           "race:invokeMethod\n"
           "race:QMetaMethod::invoke\n";
}
