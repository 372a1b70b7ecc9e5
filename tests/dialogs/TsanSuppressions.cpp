// FFmpeg's worker threads hand buffers over inside uninstrumented libraries, and a job's queued
// result is made on its thread and freed on the GUI thread inside Qt, which ThreadSanitizer does
// not see either. Races in this program's own code are still reported.
// Qt's own threads (image conversion, the file dialog's model, timers) hand data over inside
// Qt, which ThreadSanitizer does not see: only what Qt itself hands the runtime is ignored.
extern "C" const char* __tsan_default_suppressions()
{
    // The slot object of a queued call is made on the posting thread and freed inside Qt.
    return "race:QMetaCallEvent::~QMetaCallEvent\n"
           "called_from_lib:libQt6Core.so\n"
           "called_from_lib:libQt6Gui.so\n"
           "race:libavcodec.so\n"
           "race:libavutil.so\n"
           "race:libavformat.so\n"
           "race:libswscale.so\n"
           "race:libdav1d.so\n"
           "race:invokeMethod\n"
           "race:QMetaMethod::invoke\n";
}
