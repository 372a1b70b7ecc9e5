#include "reports/prompt/CrashPrompt.h"

#include <QtGlobal>

namespace CorvelaneVideo {

// Until the report dialog exists the prompt only says that it was called, and for which report.
void showCrashPrompt(QWidget*, const QString&, const std::wstring& reportPath)
{
    qInfo("crash prompt: %s", qUtf8Printable(QString::fromStdWString(reportPath)));
}

}  // namespace CorvelaneVideo
