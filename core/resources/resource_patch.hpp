#pragma once
// The texts of an executable's resources translated in its tree: string
// tables, menus and dialogs in English or in no language.
#include "core/resources/resource_tree.hpp"
#include "core/resources/text_translation.hpp"

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace rune {

// English (any country) or no language: the texts the translations are for.
bool translatable_language(const ResourceId& language);
// "dialog 102 (language 0409)"
std::string describe(std::uint32_t type, const ResourceId& name, const ResourceId& language);

// Each leaf of a string table, menu or dialog in a translatable language.
void for_each_text_resource(ResourceDirectory& root,
                            const std::function<void(std::uint32_t type, const ResourceId& name, ResourceEntry& language)>& visit);

struct PatchCounts {
    std::size_t resources = 0;  // of text, in English or no language
    std::size_t texts = 0;      // not empty
    std::size_t translated = 0; // texts changed
};

// Translates the tree's texts in place. A template that cannot be read is
// kept as it was, with a line in `notes` saying why.
PatchCounts translate_resources(ResourceDirectory& root, TextTranslator& translator, std::vector<std::string>& notes);

// The program written anew with the tree as its resources, placed as
// place_resources decides (the tree's size does not depend on its RVA, so
// it is laid out where the resources are, and again if they move).
std::string write_with_resources(const PeImage& image, std::string_view file, const PeTail& tail, const ResourceDirectory& tree);

} // namespace rune
