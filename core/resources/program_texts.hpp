#pragma once
// The texts of a program's resources as the translator's list: each text of
// the English and language-neutral string tables, menus and dialogs that
// runepatch translates, with where it stands. The same reader as the patch,
// so the list and the patch never disagree.
#include "core/resources/resource_texts.hpp"
#include "core/resources/resource_tree.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace rune {

struct ProgramText {
    std::string text;      // UTF-16LE
    std::string reference; // one token: "notepad.exe/0409/DIALOG.102.PUSHBUTTON.1"
    std::string comment;   // for a person: "button in dialog 102 \"Page Setup\", 50 x 14 dialog units"
    std::uint32_t type = 0;
    TextPlace place;
    std::uint32_t font_points = 0; // the dialog's
};

// program: the program's file name (its base name, lower-cased, begins each
// reference). A template that cannot be read is left out, with a line in
// notes.
std::vector<ProgramText> program_texts(ResourceDirectory& tree, std::string_view program, std::vector<std::string>& notes);

// The reference of a text where it stands in a resource, as program_texts
// gives it: what runepatch finds a place's own translation by.
std::string text_reference(std::string_view program, std::uint32_t type, const ResourceId& name, const ResourceId& language,
                           const TextTemplate& text_template, const TemplatePiece& piece);

// A program's file name as references begin with it: the base name, lower-cased.
std::string program_of(std::string_view path);

// UTF-16LE as UTF-8; nothing for a lone surrogate or an odd byte.
std::optional<std::string> utf8_of_utf16(std::string_view units);
// UTF-8 as UTF-16LE; empty for bytes that are not UTF-8.
std::string utf16_of_utf8(std::string_view utf8);

} // namespace rune
