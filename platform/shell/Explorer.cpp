/*
 * Starts the program detached, so the result covers its launch, not its exit.
 */
#include "platform/shell/Explorer.h"

#include <QProcess>
#include <QString>

namespace platform {

bool startExplorer(const QStringList& arguments)
{
    return QProcess::startDetached(QStringLiteral("explorer.exe"), arguments, QString());
}

}  // namespace platform
