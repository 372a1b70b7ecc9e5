// The natural order of library items (numbers by value, case ignored) and the items of one
// folder: what previous and next walk through. Pure functions, any thread.
#pragma once

#include "library/database/LibraryItem.h"

#include <QCollator>

#include <string>
#include <vector>

namespace CorvelaneVideo {

// A collator in numeric mode that ignores case, in the process's locale (en_US where that is C,
// which has no collation of its own).
QCollator naturalCollator();
bool naturalPathLess(const LibraryItem& a, const LibraryItem& b, const QCollator& collator);
void sortByNaturalPath(std::vector<LibraryItem>::iterator first, std::vector<LibraryItem>::iterator last);

// The items whose own folder equals the folder of the library path FILE, element by element,
// both separators alike, case-sensitive.
std::vector<LibraryItem> itemsOfFolder(std::vector<LibraryItem> items, const std::string& file);

}  // namespace CorvelaneVideo
