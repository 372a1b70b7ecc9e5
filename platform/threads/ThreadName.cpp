#include "platform/threads/WinThreads.h"

#include <pthread.h>

namespace platform {

namespace {

constexpr std::size_t nameLimit = 15;  // bytes, without the NUL

bool isContinuationByte(char c)
{
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

}  // namespace

void setCurrentThreadName(std::string_view name)
{
    std::string cut(name.substr(0, nameLimit));
    // Never leave half a UTF-8 character at the cut.
    if (name.size() > nameLimit) {
        while (!cut.empty() && isContinuationByte(name[cut.size()]))
            cut.pop_back();
    }
    ::pthread_setname_np(::pthread_self(), cut.c_str());
}

std::string currentThreadName()
{
    char name[nameLimit + 1] = {};
    ::pthread_getname_np(::pthread_self(), name, sizeof name);
    return name;
}

}  // namespace platform
