#include "reports/prompt/CrashPrompt.h"

#include "ui/theme/ThemedDialogs.h"

#include <QDesktopServices>
#include <QDir>
#include <QMetaObject>
#include <QUrl>
#include <QWidget>

namespace CorvelaneVideo {

// The prompt speaks English in every interface language: after a crash the translation tables
// are the last thing to trust. Only the themed dialog's own frame follows the language.
void showCrashPrompt(QWidget* mainWindow, const QString& dataFolder, const std::wstring& reportPath)
{
    const QString hint =
        QStringLiteral("A report was saved in:\n%1\n\nIt stays on your computer until you send it. You can send a "
                       "short report now: you will see exactly what it contains first.")
            .arg(QDir::toNativeSeparators(dataFolder));
    const QStringList buttons{QStringLiteral("Send a report\u2026"), QStringLiteral("Open folder"), QStringLiteral("Close")};
    const int answer = showMessageDialog(mainWindow, QStringLiteral("Closed unexpectedly"),
                                         QStringLiteral("The player closed unexpectedly last time."), hint, buttons, -1, -1);
    if (answer == 0 && mainWindow) {
        // Reached through the meta-object, so this folder needs no link to the window's.
        QMetaObject::invokeMethod(mainWindow, "openReportDialog", Qt::DirectConnection,
                                  Q_ARG(QString, QStringLiteral("crash")), Q_ARG(QString, QString::fromStdWString(reportPath)));
    } else if (answer == 1) {
        QDesktopServices::openUrl(QUrl::fromLocalFile(dataFolder));
    }
}

}  // namespace CorvelaneVideo
