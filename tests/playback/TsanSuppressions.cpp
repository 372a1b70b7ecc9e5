// The controller's tests decode with FFmpeg, whose worker threads hand buffers over inside
// libraries ThreadSanitizer does not instrument. Only what those libraries themselves hand to the
// runtime (allocations, copies) is ignored: a race in one of our callbacks or slots, even one
// that FFmpeg or Qt calls, still shows (the tsan canary test keeps a deliberate one).
extern "C" const char* __tsan_default_suppressions()
{
    return "called_from_lib:libavcodec.so\n"
           "called_from_lib:libavutil.so\n"
           "called_from_lib:libavformat.so\n"
           "called_from_lib:libswscale.so\n"
           "called_from_lib:libswresample.so\n"
           "called_from_lib:libdav1d.so\n";
}
