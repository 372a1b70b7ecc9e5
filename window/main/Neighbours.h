// The files before and after the open one, for previous, next and auto-next: the play queue's
// neighbours while the queue holds the open file, else its neighbours among the library's files
// of its folder in natural order. A pure function of its inputs; it runs on the thread that calls
// it, and so do the callables it is given.
#pragma once

#include "library/database/LibraryItem.h"

#include <functional>
#include <string>
#include <vector>

namespace CorvelaneVideo {

// Library paths; empty where there is none.
struct Neighbours {
    std::string previous;
    std::string next;
};

// CURRENT is the open file's library path and QUEUE the play queue's (empty when none plays).
// LIBRARYITEMS gives every item of the library; it is asked only when the queue does not hold
// CURRENT, once for both directions. EXISTS tells whether a queue entry is on disk: missing
// entries are walked over. The library's items are taken as they are.
Neighbours neighboursOf(const std::string& current, const std::vector<std::string>& queue,
                        const std::function<std::vector<LibraryItem>()>& libraryItems,
                        const std::function<bool(const std::string&)>& exists);

}  // namespace CorvelaneVideo
