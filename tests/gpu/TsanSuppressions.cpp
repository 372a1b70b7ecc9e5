// Mesa's software rasterizer synchronises its worker threads inside a library ThreadSanitizer
// does not instrument, so it reports them as races; this program's own races still show.
extern "C" const char* __tsan_default_suppressions()
{
    return "called_from_lib:swrast_dri.so\n";
}
