// FFmpeg's and dav1d's worker threads hand buffers over with atomics inside libraries that
// ThreadSanitizer does not instrument, so it reports their pools as races. Races in this
// program's own code are still reported: the frames of an FFmpeg call are what match here.
extern "C" const char* __tsan_default_suppressions()
{
    return "race:libavcodec.so\n"
           "race:libavutil.so\n"
           "race:libavformat.so\n"
           "race:libswscale.so\n"
           "race:libdav1d.so\n";
}
