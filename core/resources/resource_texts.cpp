#include "core/resources/resource_texts.hpp"

#include "core/base/ascii.hpp"
#include "core/base/failure.hpp"
#include "core/resources/little_endian.hpp"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <utility>

namespace rune {

std::size_t TextTemplate::texts() const
{
    return static_cast<std::size_t>(std::count_if(pieces.begin(), pieces.end(), [](const TemplatePiece& piece) {
        return piece.kind == TemplatePiece::Kind::counted || piece.kind == TemplatePiece::Kind::terminated;
    }));
}

namespace {

using Kind = TemplatePiece::Kind;

constexpr std::uint32_t static_class = 0x82;

// Reads a template from its start, piece by piece.
class Cursor {
public:
    explicit Cursor(std::string_view data) : data_(data) {}

    std::size_t at() const { return at_; }
    bool at_end() const { return at_ >= data_.size(); }
    std::uint32_t u16(std::size_t ahead = 0) const { return le::u16(data_, at_ + ahead, where()); }
    std::uint32_t u32(std::size_t ahead = 0) const { return le::u32(data_, at_ + ahead, where()); }

    // The next bytes, kept.
    void keep(std::size_t size)
    {
        if (!le::fits(data_.size(), at_, size)) fail("ends in the middle of an item");
        if (pieces_.empty() || pieces_.back().kind != Kind::bytes) pieces_.push_back({Kind::bytes, {}});
        pieces_.back().bytes += data_.substr(at_, size);
        at_ += size;
    }
    // The characters up to a zero one: a text, or kept with their end.
    void terminated(bool is_text, const TextPlace& place = {})
    {
        const std::size_t end = text_end();
        if (is_text) {
            pieces_.push_back({Kind::terminated, std::string(data_.substr(at_, end - at_)), place});
            at_ = end + 2;
        } else {
            keep(end + 2 - at_);
        }
    }
    // A text after its length in characters.
    void counted(const TextPlace& place)
    {
        const std::size_t length = u16();
        if (!le::fits(data_.size(), at_ + 2, 2 * length)) fail("has a string longer than the table");
        pieces_.push_back({Kind::counted, std::string(data_.substr(at_ + 2, 2 * length)), place});
        at_ += 2 + 2 * length;
    }
    // A name or a number: nothing (a zero), FFFFh and a number, or a string.
    // Whether it was a string.
    bool name_or_number(bool is_text, const TextPlace& place = {})
    {
        const std::uint32_t first = u16();
        if (first == 0) keep(2);
        else if (first == 0xFFFF) keep(4);
        else terminated(is_text, place);
        return first != 0 && first != 0xFFFF;
    }
    // The window class here: its number (FFFFh and a number), or 0 and its name in ASCII.
    std::pair<std::uint32_t, std::string> window_class() const
    {
        if (u16() == 0xFFFF) return {u16(2), {}};
        std::string name;
        for (std::size_t k = 0; u16(2 * k) != 0 && k < 256; ++k) {
            const std::uint32_t unit = u16(2 * k);
            name += unit > 0x20 && unit < 0x7F ? static_cast<char>(unit) : '_';
        }
        return {0, name};
    }
    // The characters of a text here, to its end, read ahead.
    std::string text_ahead() const { return std::string(data_.substr(at_, text_end() - at_)); }
    // Whether the name or number here is the static control's class: the
    // number 82h, or the name "Static" in any case.
    bool is_static_class() const
    {
        if (u16() == 0xFFFF) return u16(2) == static_class;
        constexpr std::string_view name = "static";
        for (std::size_t k = 0; k <= name.size(); ++k) {
            const std::uint32_t unit = u16(2 * k);
            const std::uint32_t wanted = k == name.size() ? 0 : static_cast<unsigned char>(name[k]);
            if (unit != wanted && unit != wanted - 32) return false;
        }
        return true;
    }
    // The padding to the next item; none at the end of the template.
    void boundary()
    {
        if (le::align_up(at_, 4) >= data_.size()) return;
        pieces_.push_back({Kind::boundary, {}});
        at_ = le::align_up(at_, 4);
    }
    TextTemplate finish()
    {
        if (!at_end()) keep(data_.size() - at_);
        return {std::move(pieces_)};
    }
    [[noreturn]] void fail(const std::string& what) const
    {
        throw Failure("the template " + what + " at byte " + std::to_string(at_));
    }

private:
    const char* where() const { return "an item of the template"; }
    std::size_t text_end() const
    {
        for (std::size_t k = at_; k + 1 < data_.size(); k += 2)
            if (data_[k] == '\0' && data_[k + 1] == '\0') return k;
        fail("has a text without its end");
    }

    std::string_view data_;
    std::size_t at_ = 0;
    std::vector<TemplatePiece> pieces_;
};

TextTemplate read_string_table(std::string_view data)
{
    Cursor cursor(data);
    for (std::uint32_t k = 0; k < 16 && !cursor.at_end(); ++k) cursor.counted({TextPlace::Kind::string, k});
    return cursor.finish();
}

// A menu's items, level by level: an item that opens a submenu is followed
// by the submenu's items; the last item of a level is marked.
class MenuLevels {
public:
    // An item that opens a submenu, itself the last of its level or not.
    void open(bool last) { opened_.push_back(last); }
    // The last item of a level: closes it and each level whose opening
    // item was the last of its own, each told to `closed`. True when the
    // menu is complete.
    bool close(const std::function<void()>& closed = {})
    {
        while (!opened_.empty()) {
            const bool last = opened_.back();
            opened_.pop_back();
            if (closed) closed();
            if (!last) return false;
        }
        return true;
    }

private:
    std::vector<bool> opened_;
};

constexpr std::uint32_t popup_flag = 0x10, last_flag = 0x80;

// The fields of the templates, read by these names: a menu's header (its
// version, the offset of its items), an extended menu item (MENUEX), a
// dialog's header and an item, standard (DLGTEMPLATE) and extended.
namespace menu_header {
constexpr std::size_t items_offset = 2, size = 4;
}
namespace menu_item {
constexpr std::size_t id = 2; // after the flags, where it is no popup
}
namespace menuex_item {
constexpr std::size_t id = 8, flags = 12, size = 14;
}
struct DialogLayout {
    std::size_t style, items, header_size, font_extra; // the font's fields before its name
    std::size_t item_style, item_box, item_id, item_size;
};
constexpr DialogLayout dialog_layout {0, 8, 18, 2, 0, 8, 16, 18};
constexpr DialogLayout dialogex_layout {12, 16, 26, 6, 8, 12, 20, 24};

TextTemplate read_menu(std::string_view data)
{
    Cursor cursor(data);
    const std::uint32_t version = cursor.u16();
    MenuLevels levels;
    std::vector<std::string> popups; // the texts of the popups open, outermost first
    std::uint32_t index = 0;
    const auto place = [&](bool popup, std::int64_t id) {
        return TextPlace {popup ? TextPlace::Kind::popup : TextPlace::Kind::menu_item, index++, id, {}, {}, 0, 0, 0, 0, 0,
                          static_cast<std::uint32_t>(popups.size()), popups.empty() ? std::string() : popups.back()};
    };
    const auto close = [&] { popups.pop_back(); };
    if (version == 0) {
        cursor.keep(menu_header::size + cursor.u16(menu_header::items_offset));
        for (bool done = false; !done;) {
            const std::uint32_t flags = cursor.u16();
            const bool popup = (flags & popup_flag) != 0;
            const std::int64_t id = popup ? 0 : cursor.u16(menu_item::id);
            cursor.keep(popup ? 2 : 4);
            const std::string text = cursor.text_ahead();
            cursor.terminated(true, place(popup, id));
            if (popup) {
                popups.push_back(text);
                levels.open((flags & last_flag) != 0);
            } else if ((flags & last_flag) != 0) {
                done = levels.close(close);
            }
        }
    } else if (version == 1) {
        cursor.keep(menu_header::size + cursor.u16(menu_header::items_offset));
        for (bool done = false; !done;) {
            const std::uint32_t info = cursor.u16(menuex_item::flags);
            const bool popup = (info & 1) != 0;
            const auto id = static_cast<std::int32_t>(cursor.u32(menuex_item::id));
            cursor.keep(menuex_item::size);
            const std::string text = cursor.text_ahead();
            cursor.terminated(true, place(popup, id));
            cursor.boundary();
            if (popup) {
                cursor.keep(4); // the help id
                popups.push_back(text);
                levels.open((info & last_flag) != 0);
            } else if ((info & last_flag) != 0) {
                done = levels.close(close);
            }
        }
    } else {
        cursor.fail("is a menu of unknown version " + std::to_string(version));
    }
    TextTemplate menu = cursor.finish();
    menu.extended = version == 1;
    return menu;
}

constexpr std::uint32_t font_style = 0x40; // DS_SETFONT, also in DS_SHELLFONT

// A static control's text that names the icon, bitmap or metafile it shows.
bool names_an_image(std::uint32_t style, bool static_control)
{
    const std::uint32_t kind = style & 0x1F;
    return static_control && (kind == 0x3 || kind == 0xE || kind == 0xF);
}

// The number of a predefined window class given by its name (Button,
// Edit, ...), 0 for any other.
std::uint32_t predefined_class(std::string_view name)
{
    static constexpr std::string_view names[] = {"BUTTON", "EDIT", "STATIC", "LISTBOX", "SCROLLBAR", "COMBOBOX"};
    for (std::uint32_t k = 0; k < std::size(names); ++k)
        if (ascii::equal_ignoring_case(name, names[k])) return 0x80 + k;
    return 0;
}

// The control's kind as a resource script names it, from its class and style.
std::string control_kind(std::uint32_t window_class, std::uint32_t style)
{
    switch (window_class) {
    case 0x80: { // button
        static constexpr const char* kinds[] = {"PUSHBUTTON",  "DEFPUSHBUTTON", "CHECKBOX",   "AUTOCHECKBOX",
                                                "RADIOBUTTON", "STATE3",        "AUTO3STATE", "GROUPBOX",
                                                "CONTROL",     "AUTORADIOBUTTON"};
        const std::uint32_t kind = style & 0xF;
        return kind < std::size(kinds) ? kinds[kind] : "CONTROL";
    }
    case 0x81: return "EDITTEXT";
    case 0x82: {
        static constexpr const char* kinds[] = {"LTEXT", "CTEXT", "RTEXT", "ICON"};
        const std::uint32_t kind = style & 0x1F;
        return kind < std::size(kinds) ? kinds[kind] : "CONTROL";
    }
    case 0x83: return "LISTBOX";
    case 0x84: return "SCROLLBAR";
    case 0x85: return "COMBOBOX";
    default: return "CONTROL";
    }
}

// A dialog's item, its text a piece of the template where it is one.
DialogControl read_control(Cursor& cursor, const DialogLayout& layout, bool extended, std::uint32_t index)
{
    cursor.boundary();
    const std::uint32_t item_style = cursor.u32(layout.item_style);
    const auto coordinate = [&](std::size_t at) { return static_cast<std::int32_t>(static_cast<std::int16_t>(cursor.u16(layout.item_box + at))); };
    TextPlace place {TextPlace::Kind::control, index,
                     extended ? std::int64_t {static_cast<std::int32_t>(cursor.u32(layout.item_id))}
                              : std::int64_t {static_cast<std::int16_t>(cursor.u16(layout.item_id))},
                     {}, {}, item_style, coordinate(0), coordinate(2), coordinate(4), coordinate(6), 0, {}};
    cursor.keep(layout.item_size);
    const bool static_control = cursor.is_static_class();
    const auto [class_number, class_name] = cursor.window_class();
    place.control_kind = control_kind(class_number != 0 ? class_number : predefined_class(class_name), item_style);
    place.control_class = class_name;
    cursor.name_or_number(false); // the window class
    DialogControl control {place, {}, names_an_image(item_style, static_control)};
    if (cursor.u16() != 0 && cursor.u16() != 0xFFFF) control.text = cursor.text_ahead();
    cursor.name_or_number(!control.image, place);
    const std::uint32_t extra = cursor.u16();
    cursor.keep(2 + extra);
    return control;
}

TextTemplate read_dialog(std::string_view data)
{
    Cursor cursor(data);
    const bool extended = cursor.u16() == 1 && cursor.u16(2) == 0xFFFF;
    const DialogLayout& layout = extended ? dialogex_layout : dialog_layout;
    const std::uint32_t style = cursor.u32(layout.style);
    const std::uint32_t items = cursor.u16(layout.items);
    const std::int32_t width = static_cast<std::int16_t>(cursor.u16(layout.items + 6));
    const std::int32_t height = static_cast<std::int16_t>(cursor.u16(layout.items + 8));
    cursor.keep(layout.header_size);
    cursor.name_or_number(false); // the menu
    cursor.name_or_number(false); // the window class
    cursor.terminated(true, {TextPlace::Kind::caption, 0, 0, {}, {}, style});
    std::uint32_t font_points = 0;
    std::string font_name;
    if ((style & font_style) != 0) {
        font_points = cursor.u16();
        cursor.keep(layout.font_extra);
        font_name = cursor.text_ahead();
        cursor.terminated(false); // the font's name
    }
    std::vector<DialogControl> controls;
    for (std::uint32_t k = 0; k < items; ++k) controls.push_back(read_control(cursor, layout, extended, k));
    TextTemplate dialog = cursor.finish();
    dialog.extended = extended;
    dialog.font_points = font_points;
    dialog.font_name = font_name;
    dialog.width = width;
    dialog.height = height;
    dialog.controls = std::move(controls);
    return dialog;
}

} // namespace

TextTemplate read_text_template(std::uint32_t type, std::string_view data)
{
    switch (type) {
    case string_resource: return read_string_table(data);
    case menu_resource: return read_menu(data);
    case dialog_resource: return read_dialog(data);
    default: return {{{Kind::bytes, std::string(data)}}};
    }
}

std::string write_text_template(const TextTemplate& text_template, const TextRewrite& translate)
{
    std::string out;
    for (const TemplatePiece& piece : text_template.pieces) {
        switch (piece.kind) {
        case Kind::bytes: out += piece.bytes; break;
        case Kind::boundary: out.resize(le::align_up(out.size(), 4), '\0'); break;
        case Kind::counted: {
            std::optional<std::string> text = translate(piece, 0xFFFF);
            if (!text || text->size() / 2 > 0xFFFF) text = piece.bytes;
            le::append16(out, static_cast<std::uint32_t>(text->size() / 2));
            out += *text;
            break;
        }
        case Kind::terminated: {
            const std::optional<std::string> text = translate(piece, SIZE_MAX);
            out += text ? *text : piece.bytes;
            out.append(2, '\0');
            break;
        }
        }
    }
    return out;
}

} // namespace rune
