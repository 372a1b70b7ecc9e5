#pragma once
// Each language's list of (English text, translation) pairs, in the order its table lists them.
// The lists are constant data; a table is built from its list once (Translate.cpp).
#include <span>
#include <string_view>

namespace CorvelaneVideo::detail {

struct TranslationPair {
    std::u16string_view english;
    std::u16string_view translated;
};

std::span<const TranslationPair> ukrainianPairs();
std::span<const TranslationPair> polishPairs();
std::span<const TranslationPair> germanPairs();
std::span<const TranslationPair> frenchPairs();
std::span<const TranslationPair> spanishPairs();

} // namespace CorvelaneVideo::detail
