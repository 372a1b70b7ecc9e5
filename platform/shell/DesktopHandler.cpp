#include "platform/shell/DesktopHandler.h"

#include "platform/shell/detail/ShellSeamState.h"
#include "platform/threads/StartThread.h"

#include <QByteArray>
#include <QDesktopServices>
#include <QStandardPaths>
#include <QString>

#include <cerrno>
#include <spawn.h>
#include <string>
#include <system_error>
#include <sys/wait.h>

extern char** environ;

namespace platform {

namespace {

// The desktop's handler of files and folders: what Qt itself runs for them when it is there.
std::string desktopLauncher()
{
    if (const std::optional<std::filesystem::path> scripted = detail::scriptedDesktopHandler())
        return scripted->string();
    return QStandardPaths::findExecutable(QStringLiteral("xdg-open")).toStdString();
}

bool succeeded(pid_t child)
{
    int status = 0;
    pid_t waited;
    do
        waited = ::waitpid(child, &status, 0);
    while (waited < 0 && errno == EINTR);
    // Reaped elsewhere: nothing is known of the outcome, so nothing is reported.
    if (waited < 0)
        return true;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

bool openWithDesktopHandler(const QUrl& url, std::function<void()> failed)
{
    const std::string launcher = desktopLauncher();
    // Without it Qt's own choice of launcher runs, detached, so only its start is known.
    if (launcher.empty())
        return QDesktopServices::openUrl(url);
    const QByteArray encoded = url.toEncoded();
    std::string argument(encoded.constData(), static_cast<std::size_t>(encoded.size()));
    char* arguments[] = {const_cast<char*>(launcher.c_str()), argument.data(), nullptr};
    pid_t child = 0;
    if (::posix_spawn(&child, launcher.c_str(), nullptr, nullptr, arguments, environ) != 0)
        return false;
    try {
        platform::startThread([child, failed = std::move(failed)] {
            if (!succeeded(child) && failed)
                failed();
        }).detach();
    } catch (const std::system_error&) {
        // Started but not watched: the start is all that is known.
    }
    return true;
}

}  // namespace platform
