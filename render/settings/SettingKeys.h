// A settings record's text form as a table of keys: how each parsed number is taken into the
// record and how each field is written. Pure functions over tables of constants; any thread.
#pragma once

#include "render/settings/SettingNumber.h"

#include <algorithm>
#include <span>
#include <string>
#include <string_view>

namespace CorvelaneVideo {

template <typename Record>
struct SettingKey {
    std::string_view key;
    void (*take)(Record&, double);  // clamps the number for its field
    std::string (*write)(const Record&);
};

inline std::string settingFlagText(bool value)
{
    return value ? "1" : "0";
}

// Takes every line of TEXT whose key is in KEYS and whose value is a complete finite number.
template <typename Record>
void takeSettingLines(std::string_view text, std::span<const SettingKey<Record>> keys, Record& record)
{
    forEachSettingLine(text, [&record, keys](std::string_view key, std::string_view value) {
        const auto rule = std::find_if(keys.begin(), keys.end(),
                                       [key](const SettingKey<Record>& k) { return k.key == key; });
        double number = 0.0;
        if (rule != keys.end() && readSettingNumber(value, number))
            rule->take(record, number);
    });
}

// One "key=value" line per key, in the table's order, each ended by a line feed.
template <typename Record>
std::string settingLinesText(const Record& record, std::span<const SettingKey<Record>> keys)
{
    std::string text;
    for (const SettingKey<Record>& k : keys) {
        text.append(k.key);
        text += '=';
        text += k.write(record);
        text += '\n';
    }
    return text;
}

}  // namespace CorvelaneVideo
