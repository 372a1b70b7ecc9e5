// Mesa's software rasterizer and Qt's image thread pool (QPainter splits large image work across
// pooled threads) synchronise inside libraries ThreadSanitizer does not instrument, so it reports
// them as races; this program's own races still show.
extern "C" const char* __tsan_default_suppressions()
{
    return "called_from_lib:swrast_dri.so\n"
           "called_from_lib:libQt6Core.so\n"
           "called_from_lib:libQt6Gui.so\n";
}
