#pragma once
// Building a translation table from its language's pairs, and the lookup in a built table.
// Both are pure functions; a built table is only read afterwards, from any thread.
#include "i18n/Translate.h"
#include "i18n/detail/TranslationPairs.h"

namespace CorvelaneVideo::detail {

// Room for every pair is reserved first, so filling never regrows the hash; the pairs go in in
// order, so the last pair of a repeated key is the one in effect.
TranslationTable buildTranslationTable(std::span<const TranslationPair> pairs);

// The value stored for the key equal to TEXT, or TEXT itself; either way no characters are copied.
QString lookUp(const TranslationTable& table, QString text);

} // namespace CorvelaneVideo::detail
