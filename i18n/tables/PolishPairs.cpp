/*
 * Holds the Polish pairs as constant data and hands out a view that never expires.
 */
#include "i18n/detail/TranslationPairs.h"

namespace CorvelaneVideo::detail {

namespace {
constexpr TranslationPair kPairs[] = {
    {u"Corvelane Video", u"Corvelane Video"},
};
} // namespace

std::span<const TranslationPair> polishPairs() { return kPairs; }

} // namespace CorvelaneVideo::detail
