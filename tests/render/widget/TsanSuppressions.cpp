// Libraries ThreadSanitizer does not instrument hand data between their own threads with atomics
// it cannot see: Mesa's software rasterizer, Qt's event queue and X11 event reader (with the
// GLib loop under it), FFmpeg's decoder threads. Only what those libraries themselves hand to the
// runtime (allocations, copies) is ignored, never a frame of ours. libxcb and libX11 stay seen
// (their display lock is taken in one and released in the other); only the mutex report for the
// connection lock that libxcb destroys at exit is dropped, as Qt's reader thread holds it then.
extern "C" const char* __tsan_default_suppressions()
{
    return "called_from_lib:swrast_dri.so\n"
           "called_from_lib:libQt6Core.so\n"
           "called_from_lib:libQt6XcbQpa.so\n"
           "called_from_lib:libglib-2.0.so\n"
           "mutex:libxcb.so\n"
           "called_from_lib:libavcodec.so\n"
           "called_from_lib:libavutil.so\n"
           "called_from_lib:libavformat.so\n";
}
