#pragma once
// The texts a program shows, in the resources that hold them: string
// tables, menus and dialogs (standard and extended templates). A template
// is read as pieces: bytes kept as they are, texts, and the 4-byte
// boundaries the loader expects; written again with other texts, every
// byte but the texts and the padding they move is the same.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace rune {

inline constexpr std::uint32_t menu_resource = 4, dialog_resource = 5, string_resource = 6;

struct TemplatePiece {
    enum class Kind {
        bytes,      // kept as they are
        counted,    // a text after its length in characters (a string table's)
        terminated, // a text ending in a zero character
        boundary,   // zero bytes up to the next multiple of 4 from the start
    };
    Kind kind = Kind::bytes;
    std::string bytes; // a text's characters in UTF-16LE, without its length or end
};

struct TextTemplate {
    std::vector<TemplatePiece> pieces;
    std::size_t texts() const;
};

// The pieces of a resource of the given type (one of the three above); a
// Failure naming the byte where a template is cut short or malformed.
TextTemplate read_text_template(std::uint32_t type, std::string_view data);

// The resource's bytes with each text as `translate` gives it (nothing:
// as it was), told the longest text the place takes, in characters. A
// counted text longer than its length can say is kept as it was.
using TextRewrite = std::function<std::optional<std::string>(std::string_view text, std::size_t longest)>;
std::string write_text_template(const TextTemplate& text_template, const TextRewrite& translate);

} // namespace rune
