// A detached job's result goes through Qt's event queue: the queued call's event is made on the
// posting thread and freed on the GUI thread inside Qt, which ThreadSanitizer does not see (the
// long template name of the functor form reaches the report unmangled only in part).
// Qt's own threads (image conversion, the file dialog's model, timers) hand data over inside
// Qt, which ThreadSanitizer does not see: only what Qt itself hands the runtime is ignored.
extern "C" const char* __tsan_default_suppressions()
{
    // The slot object of a queued call is made on the posting thread and freed inside Qt.
    return "race:QMetaCallEvent::~QMetaCallEvent\n"
           "called_from_lib:libQt6Core.so\n"
           "called_from_lib:libQt6Gui.so\n"
           "race:invokeMethod\n"
           "race:QMetaMethod::invoke\n"
           "race:libavcodec.so\n"
           "race:libavutil.so\n"
           "race:libavformat.so\n"
           "race:libswscale.so\n"
           "race:libdav1d.so\n";
}
