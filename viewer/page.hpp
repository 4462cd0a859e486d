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

// answer: a text's translation by its text and reference (as runepatch
// takes it); marks: what the checks found, by reference.
std::string preview_page(ResourceDirectory& tree, std::string_view program, const WholeAnswer& answer,
                         const std::vector<TextMark>& marks);

} // namespace rune
