// Mesa's software rasterizer and Qt's image thread pool (QPainter splits large image work across
// pooled threads) synchronise inside libraries ThreadSanitizer does not instrument. Only what
// those libraries themselves hand to the runtime (allocations, copies) is ignored, never a frame
// of ours, so this program's own races still show.
extern "C" const char* __tsan_default_suppressions()
{
    return "called_from_lib:swrast_dri.so\n"
           "called_from_lib:libQt6Core.so\n"
           "called_from_lib:libQt6Gui.so\n";
}
