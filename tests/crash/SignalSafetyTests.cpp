// The code that runs inside the crash signal handler may call only async-signal-safe functions:
// every symbol its objects leave undefined is one of those, or is defined by another of them.
#include "tests/support/Fixtures.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <set>
#include <string>
#include <vector>

namespace {

// The objects (by source file) whose code the handler reaches.
const std::set<std::string> handlerSources = {
    "SignalHandler.cpp", "SignalContext.cpp", "SignalSafeCalls.cpp", "MiniDump.cpp",
    "ProcMaps.cpp",      "CrashFile.cpp",     "ModuleHandle.cpp",    "CrashHandler_Filter.cpp",
};

const std::set<std::string> signalSafeCalls = {
    "open", "open64", "read", "write", "close", "fstat", "fstat64", "ftruncate", "ftruncate64", "clock_gettime",
    "syscall", "nanosleep", "sigaction", "raise", "_exit", "__errno_location", "memcpy", "memmove", "memset",
    // Called only when the stack guard finds a smashed frame; it ends the process.
    "__stack_chk_fail",
    // Type information of the map visitors: data, no call.
    "_ZTVN10__cxxabiv117__class_type_infoE", "_ZTVN10__cxxabiv120__si_class_type_infoE",
    "_GLOBAL_OFFSET_TABLE_",
};

std::vector<std::string> handlerObjects()
{
    std::vector<std::string> objects;
    std::ifstream list(CORVELANE_CRASH_OBJECTS);
    for (std::string line; std::getline(list, line);) {
        const auto slash = line.rfind('/');
        const std::string name = line.substr(slash + 1);
        if (handlerSources.count(name.substr(0, name.size() - 2)))
            objects.push_back(line);
    }
    return objects;
}

std::set<std::string> symbols(const std::string& object, const char* options)
{
    const auto listing = CorvelaneTest::runCommand(std::string("nm ") + options + " " + CorvelaneTest::shellQuote(object));
    std::set<std::string> names;
    std::istringstream lines(listing.output);
    for (std::string line; std::getline(lines, line);) {
        while (!line.empty() && line.back() == ' ')
            line.pop_back();
        names.insert(line.substr(line.rfind(' ') + 1));
    }
    return names;
}

TEST(SignalSafety, TheHandlersObjectsCallOnlyAsyncSignalSafeFunctions)
{
    const std::vector<std::string> objects = handlerObjects();
    ASSERT_EQ(objects.size(), handlerSources.size()) << "an object of the handler was not found";
    std::set<std::string> defined;
    for (const std::string& object : objects) {
        const std::set<std::string> names = symbols(object, "--defined-only -g");
        defined.insert(names.begin(), names.end());
    }
    for (const std::string& object : objects) {
        for (const std::string& name : symbols(object, "-u")) {
            EXPECT_TRUE(signalSafeCalls.count(name) || defined.count(name))
                << object << " calls " << name;
        }
    }
}

}  // namespace
