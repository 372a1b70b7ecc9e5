// Collects what a page emits, and prints texts readably, for the inspector tests. Test thread
// only.
#pragma once

#include <QObject>
#include <QString>

#include <ostream>
#include <vector>

inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }

namespace CorvelaneTest {

template <typename Record>
struct Recorder {
    std::vector<Record> records;

    template <typename Sender, typename Signal>
    Recorder(Sender* sender, Signal signal)
    {
        QObject::connect(sender, signal, sender, [this](const Record& record) { records.push_back(record); });
    }

    std::size_t count() const { return records.size(); }
    const Record& last() const { return records.back(); }
};

}  // namespace CorvelaneTest
