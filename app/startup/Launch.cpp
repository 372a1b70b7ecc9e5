// What a start decides before the program module is loaded: its arguments, whether it checks
// for a running player first, and loading and running the module.
#include "app/startup/Startup.h"

#include "platform/threads/WinThreads.h"
#include "platform/text/WinModules.h"

#include <QFileInfo>

#include <cstdio>

namespace CorvelaneVideo {

namespace {

constexpr char16_t kProgramModule[] = u"CorvelaneVideoProgram.dll";
// Must equal the name of the extern "C" function in ProgramMain.cpp, as the lookup is by that
// plain string.
constexpr char kProgramEntry[] = "corvelaneVideoProgram";

}  // namespace

// Index 0 is the program itself, so the first real argument is at index 1 and a bare start gives a
// list of size 1.
QStringList argumentsOf(int argc, char** argv)
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    return arguments;
}

bool checksInstanceFirst(const QStringList& arguments)
{
    if (arguments.contains(QStringLiteral("--crash-test")))
        return false;
    return arguments.size() < 2 || arguments.at(1) != QStringLiteral("--multiview");
}

QString firstArgument(const QStringList& arguments)
{
    if (arguments.size() < 2)
        return QString();
    const QString argument = arguments.at(1);
    const QFileInfo file(argument);
    // An option or an address names no existing file as a rule, so it passes through as typed.
    if (!argument.isEmpty() && file.isRelative() && file.exists())
        return file.absoluteFilePath();
    return argument;
}

int runProgramModule(int argc, char** argv, const LaunchState& launch)
{
    const win::HMODULE module = win::LoadLibraryW(kProgramModule);
    // A module that fails to load and one without the entry both end as a null pointer here and
    // share the message and exit code 1.
    const auto entry = reinterpret_cast<ProgramEntry>(module ? win::GetProcAddress(module, kProgramEntry) : nullptr);
    if (!entry) {
        std::fprintf(stderr, "Corvelane Video cannot start: its program module is missing.\n");
        return 1;
    }
    return entry(argc, argv, &launch);
}

}  // namespace CorvelaneVideo
