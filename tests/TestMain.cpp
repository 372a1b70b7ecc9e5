// The test executables' main: the process locale is the environment's, as under the program's
// QApplication, so tests prove that number texts do not follow it. Suites that make a Qt
// application set LC_NUMERIC back to "C" right after it, as the program does.
#include <gtest/gtest.h>

#include <clocale>

#if defined(CORVELANE_TEST_QT_APP)
#include <QApplication>
#endif

int main(int argc, char** argv)
{
    std::setlocale(LC_ALL, "");
    ::testing::InitGoogleTest(&argc, argv);
#if defined(CORVELANE_TEST_QT_APP)
    QApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    return RUN_ALL_TESTS();
#else
    return RUN_ALL_TESTS();
#endif
}
