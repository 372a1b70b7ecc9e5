/*
 * Puts process-wide state in place for window benchmarks: names, number format and style on a live
 * application, or environment variables and sound endpoints.
 */
#include "bench/window_support/BenchApplication.h"

#include "platform/audio/VirtualEndpoints.h"
#include "ui/theme/StyleSheet.h"

#include <QApplication>

#include <clocale>
#include <cstdlib>

namespace CorvelaneBench {

void prepareWindowBenchApplication(QApplication& app)
{
    // QApplication's constructor adopts the user's locale on Unix, so this has to come after it:
    // under a decimal-comma locale strtod reads "1.5" as 1.
    std::setlocale(LC_NUMERIC, "C");
    QCoreApplication::setOrganizationName("Corvelane");
    QCoreApplication::setApplicationName("CorvelaneVideoBench");
    QCoreApplication::setApplicationVersion("2.2.0");
    QApplication::setStyle("Fusion");
    app.setStyleSheet(CorvelaneVideo::applicationStyleSheet());
}

void useOffscreenBenchFolders(const std::filesystem::path& root)
{
    // Only data is emptied; ROOT/config keeps what an earlier run left there.
    std::filesystem::remove_all(root / "data");
    std::filesystem::create_directories(root / "data");
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    setenv("CORVELANE_DATA_DIR", (root / "data").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
}

void installBenchSpeakers()
{
    win::virtualaudio::Configuration sound;
    sound.endpoints.push_back(win::virtualaudio::standardEndpoint("{bench}", "Bench speakers"));
    win::virtualaudio::install(sound);
}

}  // namespace CorvelaneBench
