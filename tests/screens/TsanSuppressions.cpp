// The screenshots play a clip: FFmpeg's worker threads, the Mesa rasterizer's and Qt's event
// queue hand buffers over inside libraries ThreadSanitizer does not instrument.
extern "C" const char* __tsan_default_suppressions()
{
    return "race:libavcodec.so\n"
           "race:libavutil.so\n"
           "race:libavformat.so\n"
           "race:libswscale.so\n"
           "race:libswresample.so\n"
           "race:libdav1d.so\n"
           "race:libgallium\n"
           "race:swrast_dri.so\n"
           "race:libLLVM\n"
           "race:QMetaObject::invokeMethod\n"
           "race:QMetaMethod::invoke\n";
}
