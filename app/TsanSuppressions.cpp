// Built into the program only under ThreadSanitizer. FFmpeg's decoding threads hand buffers over
// inside libraries the tool does not instrument: only what those libraries themselves hand to the
// runtime (allocations, copies) is ignored, so a race in our own callbacks still shows.
extern "C" const char* __tsan_default_suppressions()
{
    return "called_from_lib:libavcodec.so\n"
           "called_from_lib:libavutil.so\n"
           "called_from_lib:libavformat.so\n"
           "called_from_lib:libswscale.so\n"
           "called_from_lib:libswresample.so\n"
           "called_from_lib:libdav1d.so\n";
}
