#pragma once
// The preview page: every English and language-neutral dialog of a
// program drawn to scale, original beside translation, every menu as
// Windows shows it, the string tables, and what does not fit or repeats
// marked, in one self-contained HTML file.
#include "core/resources/resource_tree.hpp"
#include "core/resources/whole_texts.hpp"

#include <string>
#include <string_view>

namespace rune {

// How every page begins: the mark by which runeview tells a page it may
// replace from someone's own.
inline constexpr std::string_view page_start = "<!DOCTYPE html>\n<!-- the preview page of a translation, by runeview -->\n";

// answer: a text's translation by its text and reference (as runepatch
// takes it); marks: what the checks found, by reference.
std::string preview_page(ResourceDirectory& tree, std::string_view program, const WholeAnswer& answer,
                         const std::vector<TextMark>& marks);

} // namespace rune
