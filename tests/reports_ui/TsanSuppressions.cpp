// A detached job's result goes through Qt's event queue: the queued call's event is made on the
// posting thread and freed on the GUI thread inside Qt, which ThreadSanitizer does not see (the
// long template name of the functor form reaches the report unmangled only in part).
extern "C" const char* __tsan_default_suppressions()
{
    return "race:invokeMethod\n"
           "race:QMetaMethod::invoke\n";
}
