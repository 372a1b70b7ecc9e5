// The one list of ThreadSanitizer suppressions, built into every test executable. It names only
// libraries ThreadSanitizer does not instrument, which hand data between their own threads
// through atomics and futexes it cannot see: Qt, FFmpeg and dav1d, Mesa's rasterizer, GLib.
// Only what those libraries themselves hand to the runtime (allocations, copies, locks) is
// ignored, never a frame of ours: a race in one of our callbacks or posted functions still
// shows, even when FFmpeg or Qt's event loop calls it (the tsan canaries keep deliberate ones).
extern "C" const char* __tsan_default_suppressions()
{
    return "called_from_lib:libQt6Core.so\n"
           "called_from_lib:libQt6Gui.so\n"
           "called_from_lib:libQt6XcbQpa.so\n"
           "called_from_lib:libglib-2.0.so\n"
           "called_from_lib:libavcodec.so\n"
           "called_from_lib:libavutil.so\n"
           "called_from_lib:libavformat.so\n"
           "called_from_lib:libswscale.so\n"
           "called_from_lib:libswresample.so\n"
           "called_from_lib:libdav1d.so\n"
           "called_from_lib:swrast_dri.so\n"
           // libxcb and libX11 stay seen (their display lock is taken in one and released in the
           // other), but not what libxcb reads into the events that Qt's X plugin frees unseen,
           // whose memory other threads then take again; and the report for the connection lock
           // libxcb destroys at exit is dropped, as Qt's reader thread holds it then.
           "race:libxcb.so\n"
           "mutex:libxcb.so\n";
}
