/*
 * Puts library paths in an order where numbers count by value, and narrows a list to the files of
 * one folder. The sort builds one collator, converts each path once, sorts indices over those
 * texts and then moves the items into place. The folder filter is separate: it compares normalised
 * parent folders as plain strings and keeps the order it was given.
 */
#include "window/main/NaturalOrder.h"

#include "library/database/LibraryPath.h"

#include <QLocale>
#include <QString>

#include <algorithm>
#include <numeric>

namespace CorvelaneVideo {

namespace {

// Both separators alike, so that a folder compares element by element whichever one it used.
std::string folderOf(const std::string& path)
{
    std::string folder = parentPath(lexicallyNormal(path, PathStyle::windows), PathStyle::windows);
    std::replace(folder.begin(), folder.end(), '/', '\\');
    return folder;
}

}  // namespace

QCollator naturalCollator()
{
    QLocale locale;
    if (locale.language() == QLocale::C)
        locale = QLocale(QLocale::English, QLocale::UnitedStates);
    QCollator collator(locale);
    // Puts "part 2" before "part 10", which a comparison digit by digit would reverse.
    collator.setNumericMode(true);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    return collator;
}

bool naturalPathLess(const LibraryItem& a, const LibraryItem& b, const QCollator& collator)
{
    return collator.compare(QString::fromStdString(a.path), QString::fromStdString(b.path)) < 0;
}

void sortByNaturalPath(std::vector<LibraryItem>::iterator first, std::vector<LibraryItem>::iterator last)
{
    // The texts are made once, not at every comparison.
    const QCollator collator = naturalCollator();
    std::vector<QString> texts;
    texts.reserve(static_cast<std::size_t>(last - first));
    for (auto it = first; it != last; ++it)
        texts.push_back(QString::fromStdString(it->path));
    std::vector<std::size_t> order(texts.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    // Sorts positions, not items: texts "b10", "b2", "b1" give the order 2, 1, 0.
    std::sort(order.begin(), order.end(),
              [&](std::size_t a, std::size_t b) { return collator.compare(texts[a], texts[b]) < 0; });
    std::vector<LibraryItem> sorted;
    sorted.reserve(order.size());
    // Items are moved into a second vector first, since writing straight into the range would
    // overwrite items not yet read.
    for (std::size_t index : order)
        sorted.push_back(std::move(first[static_cast<std::ptrdiff_t>(index)]));
    std::move(sorted.begin(), sorted.end(), first);
}

std::vector<LibraryItem> itemsOfFolder(std::vector<LibraryItem> items, const std::string& file)
{
    const std::string folder = folderOf(file);
    std::erase_if(items, [&](const LibraryItem& item) { return folderOf(item.path) != folder; });
    return items;
}

}  // namespace CorvelaneVideo
