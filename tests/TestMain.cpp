// The test executables' main: the process locale is the environment's, as under the program's
// QApplication, so tests prove that number texts do not follow it. Suites that make a Qt
// application set LC_NUMERIC back to "C" right after it, as the program does. Window suites
// first give the process the window test kit's folders and screen.
#include <gtest/gtest.h>

#include <clocale>

#if defined(CORVELANE_TEST_QT_APP)
#include <QApplication>
#endif
#if defined(CORVELANE_TEST_WINDOW_KIT)
#include "tests/support/WindowTestKit.h"
#endif

// p11-kit (loaded with FFmpeg's TLS library) keeps a locale of its own from its initialiser until
// exit; under a non-C locale LeakSanitizer reports its name buffer (the fast unwinder sees only
// glibc's frames). It is not ours to free; nor are the D-Bus connection of Qt's X11 platform
// and fontconfig's caches.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libp11-kit.so\nleak:__argz_add_sep\nleak:libdbus-1.so\nleak:libfontconfig.so\n";
}

int main(int argc, char** argv)
{
#if defined(CORVELANE_TEST_WINDOW_KIT)
    // Ahead of the locale and the application object: both read the environment it sets.
    CorvelaneTest::prepareWindowTestProcess();
#endif
    std::setlocale(LC_ALL, "");
    ::testing::InitGoogleTest(&argc, argv);
#if defined(CORVELANE_TEST_QT_APP)
    // Test discovery runs the executable without CTest's environment: stay headless there too.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    return RUN_ALL_TESTS();
#else
    return RUN_ALL_TESTS();
#endif
}
