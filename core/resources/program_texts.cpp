#include "core/resources/program_texts.hpp"

#include "core/base/ascii.hpp"
#include "core/base/failure.hpp"
#include "core/base/utf8.hpp"
#include "core/resources/resource_patch.hpp"

#include <algorithm>
#include <cstdio>
#include <map>

namespace rune {

namespace {

std::string name_token(const ResourceId& name)
{
    if (!name.named) return std::to_string(name.number);
    std::string token;
    for (std::size_t k = 0; k + 1 < name.name.size(); k += 2) {
        const auto unit = static_cast<unsigned char>(name.name[k]) | static_cast<unsigned>(static_cast<unsigned char>(name.name[k + 1])) << 8;
        const bool plain = (unit >= '0' && unit <= '9') || (unit >= 'A' && unit <= 'Z') || (unit >= 'a' && unit <= 'z') || unit == '_';
        token += plain ? static_cast<char>(unit) : '_';
    }
    return token;
}

std::string type_token(std::uint32_t type, bool extended)
{
    if (type == string_resource) return "STRINGTABLE";
    if (type == menu_resource) return extended ? "MENUEX" : "MENU";
    return extended ? "DIALOGEX" : "DIALOG";
}

std::string language_token(const ResourceId& language)
{
    char text[8];
    std::snprintf(text, sizeof text, "%04X", static_cast<unsigned>(language.number));
    return text;
}

// Whether another text piece of the template has the same kind and id.
bool id_repeats(const TextTemplate& text_template, const TemplatePiece& piece)
{
    return std::count_if(text_template.pieces.begin(), text_template.pieces.end(), [&](const TemplatePiece& other) {
               return &other != &piece && other.place.kind == piece.place.kind && other.place.id == piece.place.id &&
                      (other.kind == TemplatePiece::Kind::counted || other.kind == TemplatePiece::Kind::terminated);
           }) != 0;
}

// A text for a comment: UTF-8, the access key's & and the shortcut column left out.
std::string plain(std::string_view units)
{
    std::string text = utf8_of_utf16(units).value_or("?");
    text = text.substr(0, text.find('\t'));
    text.erase(std::remove(text.begin(), text.end(), '&'), text.end());
    return text;
}

std::string control_noun(const TextPlace& place)
{
    const std::string& kind = place.control_kind;
    if (kind == "PUSHBUTTON" || kind == "DEFPUSHBUTTON") return "button";
    if (kind == "CHECKBOX" || kind == "AUTOCHECKBOX" || kind == "STATE3" || kind == "AUTO3STATE") return "check box";
    if (kind == "RADIOBUTTON" || kind == "AUTORADIOBUTTON") return "radio button";
    if (kind == "GROUPBOX") return "group box";
    if (kind == "LTEXT" || kind == "CTEXT" || kind == "RTEXT") return "text";
    if (kind == "EDITTEXT") return "edit box";
    if (kind == "COMBOBOX") return "combo box";
    if (kind == "LISTBOX") return "list box";
    return place.control_class.empty() ? std::string("control") : "control of class " + place.control_class;
}

std::string comment_of(std::uint32_t type, const ResourceId& name, const TextTemplate& text_template, const TemplatePiece& piece)
{
    const TextPlace& place = piece.place;
    switch (place.kind) {
    case TextPlace::Kind::string:
        return "string " + std::to_string((name.number - 1) * 16 + place.index);
    case TextPlace::Kind::popup:
        return place.parent.empty() ? "menu on the bar of menu " + name_token(name)
                                    : "submenu in \"" + plain(place.parent) + "\" (menu " + name_token(name) + ")";
    case TextPlace::Kind::menu_item:
        return place.parent.empty() ? "menu item on the bar of menu " + name_token(name)
                                    : "menu item in \"" + plain(place.parent) + "\" (menu " + name_token(name) + ")";
    case TextPlace::Kind::caption: return "caption of dialog " + name_token(name);
    case TextPlace::Kind::control: break;
    }
    (void)type;
    std::string caption;
    for (const TemplatePiece& other : text_template.pieces)
        if (other.place.kind == TextPlace::Kind::caption && other.kind == TemplatePiece::Kind::terminated) caption = plain(other.bytes);
    return control_noun(place) + " in dialog " + name_token(name) + (caption.empty() ? std::string() : " \"" + caption + "\"") +
           ", " + std::to_string(place.width) + " x " + std::to_string(place.height) + " dialog units";
}

} // namespace

std::optional<std::string> utf8_of_utf16(std::string_view units)
{
    if (units.size() % 2 != 0) return std::nullopt;
    std::string out;
    for (std::size_t k = 0; k < units.size(); k += 2) {
        char32_t code = static_cast<unsigned char>(units[k]) | static_cast<char32_t>(static_cast<unsigned char>(units[k + 1])) << 8;
        if (code >= 0xDC00 && code <= 0xDFFF) return std::nullopt;
        if (code >= 0xD800 && code <= 0xDBFF) {
            if (k + 3 >= units.size()) return std::nullopt;
            const char32_t low = static_cast<unsigned char>(units[k + 2]) | static_cast<char32_t>(static_cast<unsigned char>(units[k + 3])) << 8;
            if (low < 0xDC00 || low > 0xDFFF) return std::nullopt;
            code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
            k += 2;
        }
        utf8::append(code, out);
    }
    return out;
}

std::string utf16_of_utf8(std::string_view utf8)
{
    std::string out;
    for (std::size_t i = 0; i < utf8.size();) {
        const auto byte = static_cast<unsigned char>(utf8[i]);
        if (byte < 0x80) {
            utf8::append_utf16le(byte, out);
            ++i;
            continue;
        }
        const utf8::Decoded decoded = utf8::decode_multi_byte(utf8, i);
        if (decoded.length == 0) return {};
        utf8::append_utf16le(decoded.code, out);
        i += decoded.length;
    }
    return out;
}

std::string program_of(std::string_view path)
{
    const std::size_t slash = path.find_last_of("/\\");
    std::string base(slash == std::string_view::npos ? path : path.substr(slash + 1));
    for (char& c : base) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    for (char& c : base) if (c == ' ' || static_cast<unsigned char>(c) < 0x20) c = '_';
    return base;
}

std::string text_reference(std::string_view program, std::uint32_t type, const ResourceId& name, const ResourceId& language,
                           const TextTemplate& text_template, const TemplatePiece& piece)
{
    const TextPlace& place = piece.place;
    const std::string start = std::string(program) + "/" + language_token(language) + "/";
    if (place.kind == TextPlace::Kind::string) return start + "STRINGTABLE." + std::to_string((name.number - 1) * 16 + place.index);
    std::string token = start + type_token(type, text_template.extended) + "." + name_token(name);
    switch (place.kind) {
    case TextPlace::Kind::popup: return token + ".POPUP." + std::to_string(place.index);
    case TextPlace::Kind::caption: return token + ".CAPTION";
    case TextPlace::Kind::menu_item: token.append(".MENUITEM.").append(std::to_string(place.id)); break;
    case TextPlace::Kind::control: token.append(".").append(place.control_kind).append(".").append(std::to_string(place.id)); break;
    case TextPlace::Kind::string: break;
    }
    if (id_repeats(text_template, piece)) token.append(".").append(std::to_string(place.index));
    return token;
}

std::vector<ProgramText> program_texts(ResourceDirectory& tree, std::string_view program, std::vector<std::string>& notes)
{
    std::vector<ProgramText> texts;
    for_each_text_resource(tree, [&](std::uint32_t type, const ResourceId& name, ResourceEntry& language) {
        TextTemplate text_template;
        try {
            text_template = read_text_template(type, language.data.bytes);
        } catch (const Failure& failure) {
            notes.push_back(describe(type, name, language.id) + " is left out: " + failure.what());
            return;
        }
        for (const TemplatePiece& piece : text_template.pieces) {
            if (piece.kind != TemplatePiece::Kind::counted && piece.kind != TemplatePiece::Kind::terminated) continue;
            if (piece.bytes.empty()) continue;
            texts.push_back({piece.bytes, text_reference(program, type, name, language.id, text_template, piece),
                             comment_of(type, name, text_template, piece), type, piece.place, text_template.font_points});
        }
    });
    return texts;
}

} // namespace rune
