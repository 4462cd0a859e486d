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

// Where a text stands in its template, for the translator's list.
struct TextPlace {
    enum class Kind { string, menu_item, popup, caption, control };
    Kind kind = Kind::string;
    std::uint32_t index = 0;  // a string's in its block of 16; a control's in its dialog; a menu item's in its menu
    std::int64_t id = 0;      // a menu item's or a control's id (a static's is -1)
    std::string control_kind = {}; // as a resource script names it: PUSHBUTTON, LTEXT, CONTROL, ...
    std::string control_class = {}; // a named window class, in ASCII
    std::uint32_t style = 0;
    std::int32_t x = 0, y = 0, width = 0, height = 0; // a control's, in dialog units
    std::uint32_t depth = 0;  // a menu item's level: 0 on the bar
    std::string parent = {};  // a menu item's popup, its text in UTF-16LE (empty at the bar)
};

struct TemplatePiece {
    enum class Kind {
        bytes,      // kept as they are
        counted,    // a text after its length in characters (a string table's)
        terminated, // a text ending in a zero character
        boundary,   // zero bytes up to the next multiple of 4 from the start
    };
    Kind kind = Kind::bytes;
    std::string bytes; // a text's characters in UTF-16LE, without its length or end
    TextPlace place = {}; // a text's
};

// A dialog's control as drawn: its place, and its text or image name (UTF-16LE).
struct DialogControl {
    TextPlace place;
    std::string text = {};
    bool image = false; // an icon or bitmap shown: the text names it
};

struct TextTemplate {
    std::vector<TemplatePiece> pieces;
    std::int32_t width = 0, height = 0;   // a dialog's, in dialog units
    std::vector<DialogControl> controls = {}; // a dialog's, every one, in order
    bool extended = false;          // a MENUEX or DIALOGEX
    std::uint32_t font_points = 0;  // a dialog's font size, 0 without DS_SETFONT
    std::string font_name = {};     // in UTF-16LE
    std::size_t texts() const;
};

// The pieces of a resource of the given type (one of the three above); a
// Failure naming the byte where a template is cut short or malformed.
TextTemplate read_text_template(std::uint32_t type, std::string_view data);

// The resource's bytes with each text as `translate` gives it (nothing:
// as it was), given the text's piece and told the longest text the place
// takes, in characters. A counted text longer than its length can say is
// kept as it was.
using TextRewrite = std::function<std::optional<std::string>(const TemplatePiece& text, std::size_t longest)>;
std::string write_text_template(const TextTemplate& text_template, const TextRewrite& translate);

} // namespace rune
