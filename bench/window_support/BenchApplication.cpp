#include "bench/window_support/BenchApplication.h"

#include "ui/theme/StyleSheet.h"

#include <QApplication>

#include <clocale>

namespace CorvelaneBench {

void prepareWindowBenchApplication(QApplication& app)
{
    std::setlocale(LC_NUMERIC, "C");
    QCoreApplication::setOrganizationName("Corvelane");
    QCoreApplication::setApplicationName("CorvelaneVideoBench");
    QCoreApplication::setApplicationVersion("2.2.0");
    QApplication::setStyle("Fusion");
    app.setStyleSheet(CorvelaneVideo::applicationStyleSheet());
}

}  // namespace CorvelaneBench
