// Qt's own threads (image conversion and scaling, the file dialog's model) hand data over inside
// Qt, which ThreadSanitizer does not see: only what Qt itself hands the runtime is ignored.
extern "C" const char* __tsan_default_suppressions()
{
    return "called_from_lib:libQt6Core.so\n"
           "called_from_lib:libQt6Gui.so\n";
}
