// Mesa's software rasterizer synchronises its worker threads inside a library ThreadSanitizer
// does not instrument. Only what that library itself hands to the runtime (allocations, copies)
// is ignored, never a frame of ours, so this program's own races still show.
extern "C" const char* __tsan_default_suppressions()
{
    return "called_from_lib:swrast_dri.so\n";
}
