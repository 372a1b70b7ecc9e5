// The screenshots, and the window under a window manager, play a clip on a real X server:
// FFmpeg's worker threads, the Mesa rasterizer's, Qt's X event reader, its image conversion pool
// and its event queue hand buffers over inside libraries ThreadSanitizer does not instrument.
// The program's own threads are proven in the window and playback suites, which suppress far
// less.
extern "C" const char* __tsan_default_suppressions()
{
    // The slot object of a queued call is made on the posting thread and freed inside Qt.
    return "race:QMetaCallEvent::~QMetaCallEvent\n"
           "race:libavcodec.so\n"
           "race:libavutil.so\n"
           "race:libavformat.so\n"
           "race:libswscale.so\n"
           "race:libswresample.so\n"
           "race:libdav1d.so\n"
           "race:libgallium\n"
           "race:swrast_dri.so\n"
           "race:libLLVM\n"
           "race:libQt6XcbQpa.so\n"
           "race:libQt6Gui.so\n"
           "race:libQt6Core.so\n";
}
