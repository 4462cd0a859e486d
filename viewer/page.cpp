/*
 * Turns the dialogs, menus and string tables of a resource tree into one HTML page, original
 * beside translation. preview_page makes a PageWriter, whose constructor sorts the marks, hands it
 * each text resource as a template, and calls finish last, as that joins what the resources have
 * added. The reference of a text ties the parts together: it is passed to the answer callback,
 * finds the marks, and gives the element's id, to which the summary links. Dialog units become
 * pixels through Scale. The script put at the page's end measures the texts again in the browser
 * and adds its own overflow marks.
 */
#include "viewer/page.hpp"

#include "core/base/failure.hpp"
#include "core/resources/program_texts.hpp"
#include "core/resources/resource_patch.hpp"
#include "core/resources/resource_texts.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <map>
#include <set>

namespace rune {

namespace {

// Makes text fit for element content and for attributes in double quotes. Going byte by byte is
// enough for UTF-8: the bytes of a multi-byte character are 80h or above, so they never equal one
// of the four characters replaced.
std::string escaped(std::string_view text)
{
    std::string out;
    for (const char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default: out += c;
        }
    }
    return out;
}

// A text as Windows draws it: the access key underlined, && as one &, line ends as breaks.
std::string drawn(std::string_view text)
{
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // An & that ends the text has no character to underline; it falls through to the last
        // lines and is drawn as itself.
        if (text[i] == '&' && i + 1 < text.size()) {
            if (text[i + 1] == '&') {
                out += "&amp;";
                // Steps over the second &, which would otherwise be taken as the start of an
                // access key.
                ++i;
                continue;
            }
            // The key's length in bytes, from its first byte, so that the underline covers a whole
            // character: a key beginning with E6h takes 3 bytes, a plain letter 1.
            std::size_t length = 1;
            const auto next = static_cast<unsigned char>(text[i + 1]);
            if (next >= 0xF0) length = 4;
            else if (next >= 0xE0) length = 3;
            else if (next >= 0xC0) length = 2;
            out += "<u>" + escaped(text.substr(i + 1, length)) + "</u>";
            // Leaves i on the key's last byte, as the loop adds one more: in "&File" i goes from 0
            // to 1, and the next turn reads the "i" at 2.
            i += length;
            continue;
        }
        // Only the LF makes a break and the CR is dropped, so CR LF gives one break and not two.
        if (text[i] == '\n') out += "<br>";
        else if (text[i] != '\r') out += escaped(text.substr(i, 1));
    }
    return out;
}

// The language as four hexadecimal digits, padded with zeros: 1033 gives "language 0409".
std::string language_name(const ResourceId& language)
{
    char text[32];
    std::snprintf(text, sizeof text, "language %04X", static_cast<unsigned>(language.number));
    return text;
}

// An id with letters and digits kept and every other byte made an underscore: "a.exe 5" gives
// "t-a_exe_5". The elements and the summary's links both take their ids from here; made in two
// ways, the links would lead nowhere.
std::string id_of(std::string_view reference)
{
    std::string id = "t-";
    // The cast matters: isalnum is undefined for the negative values a char of 80h or above may
    // have.
    for (const char c : reference) id += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    return id;
}

// Dialog units to pixels as Windows computes them from the dialog's font:
// its base units are the average character width and the height of the
// font; taken here for a font of that size at 96 dots an inch, its height
// the points' pixels plus 2, its average character 6/13 of that.
struct Scale {
    // The values for 8 points, which the constructor always replaces.
    double x = 1.5, y = 1.625;
    explicit Scale(std::uint32_t points)
    {
        // A template that gives no font size is drawn as if it said 8 points. That makes a height
        // of 11 + 2 = 13 and a width of 6, so 1.5 pixels a unit across and 1.625 down; 12 points
        // make 18 and 8, so 2 and 2.25.
        if (points == 0) points = 8;
        const double height = std::ceil(points * 96.0 / 72.0) + 2;
        const double width = std::round(height * 6.0 / 13.0);
        // A horizontal dialog unit is a quarter of the average character width, a vertical one an
        // eighth of the font's height.
        x = width / 4;
        y = height / 8;
    }
};

// Collects the page's parts as resources come in. It copies the program's name and the marks but
// only refers to the answer callback, which must therefore outlive it.
class PageWriter {
public:
    PageWriter(std::string_view program, const WholeAnswer& answer, const std::vector<TextMark>& marks)
        : program_(program), answer_(answer)
    {
        // A set, so a kind given twice for one text appears once in its attribute; the counts and
        // links below take each mark as it comes, repeats included.
        for (const TextMark& mark : marks) marks_[mark.reference].insert(mark.kind);
        for (const TextMark& mark : marks) counts_[mark.kind] += 1;
        for (const TextMark& mark : marks) links_[mark.kind].push_back(mark.reference);
    }

    void resource(std::uint32_t type, const ResourceId& name, const ResourceId& language, const TextTemplate& text_template)
    {
        // Whatever is neither a dialog nor a menu is treated as a string table.
        if (type == dialog_resource) dialog(name, language, text_template);
        else if (type == menu_resource) menu(name, language, text_template);
        else strings(name, language, text_template);
    }

    std::string finish() const;

private:
    // The translation of a text where it stands: itself when it has none.
    std::string translated(std::string_view units, const std::string& reference) const
    {
        // Units that cannot be converted to UTF-8 are shown as a question mark, and the callback
        // is not asked.
        const std::optional<std::string> text = utf8_of_utf16(units);
        if (!text) return "?";
        return answer_(*text, reference).value_or(*text);
    }
    // The attributes begin with a space, so they can be appended right after a tag's name or
    // another attribute. The kinds are joined by spaces, as in "access-key placeholder", which the
    // style's word selector and the script's split rely on. Without marks data-mark is left out
    // altogether, since the style outlines any element that has it.
    std::string mark_attributes(const std::string& reference) const
    {
        const auto found = marks_.find(reference);
        std::string kinds;
        if (found != marks_.end())
            for (const std::string& kind : found->second) kinds += (kinds.empty() ? "" : " ") + kind;
        return " id=\"" + id_of(reference) + "\"" + (kinds.empty() ? std::string() : " data-mark=\"" + kinds + "\"") +
               " title=\"" + escaped(reference) + "\"";
    }
    void dialog(const ResourceId& name, const ResourceId& language, const TextTemplate& text_template);
    void menu(const ResourceId& name, const ResourceId& language, const TextTemplate& text_template);
    void strings(const ResourceId& name, const ResourceId& language, const TextTemplate& text_template);

    std::string program_;
    const WholeAnswer& answer_;
    // The kinds of mark on each text, by its reference.
    std::map<std::string, std::set<std::string>> marks_;
    std::map<std::string, std::size_t> counts_;
    // The references marked with each kind, in the order the marks were given; the summary's links
    // follow it.
    std::map<std::string, std::vector<std::string>> links_;
    // Finished HTML of each sort, kept apart so that each comes under its own heading in whatever
    // order the resources arrive.
    std::string dialogs_, menus_, tables_;
};

// The class names an element gets in the style. They are more than looks: the script takes its
// room and line count from "check", "radio" and "static", and dialog() compares the result with
// "icon" and "other", so a renamed class must change in all these places.
std::string control_class(const TextPlace& place, bool image)
{
    // Comes first, so a control that shows an image is an icon whatever its kind.
    if (image) return "icon";
    const std::string& kind = place.control_kind;
    if (kind == "PUSHBUTTON" || kind == "DEFPUSHBUTTON") return kind == "DEFPUSHBUTTON" ? "button default" : "button";
    // A search and not a comparison, so that AUTOCHECKBOX is found with CHECKBOX; the line for
    // radio buttons does the same.
    if (kind.find("CHECKBOX") != std::string::npos || kind == "STATE3" || kind == "AUTO3STATE") return "check";
    if (kind.find("RADIOBUTTON") != std::string::npos) return "radio";
    if (kind == "GROUPBOX") return "group";
    if (kind == "LTEXT") return "static left";
    if (kind == "CTEXT") return "static center";
    if (kind == "RTEXT") return "static right";
    if (kind == "EDITTEXT") return "edit";
    if (kind == "LISTBOX" || kind == "COMBOBOX") return "list";
    return "other";
}

// Draws the same template twice, at the same places and sizes, so that only the texts differ
// between the two panes.
void PageWriter::dialog(const ResourceId& name, const ResourceId& language, const TextTemplate& text_template)
{
    const Scale scale(text_template.font_points);
    // Stays empty when the dialog has no caption; the bar is then drawn without text, id or marks.
    std::string caption_units;
    for (const TemplatePiece& piece : text_template.pieces)
        if (piece.place.kind == TextPlace::Kind::caption && piece.kind == TemplatePiece::Kind::terminated) caption_units = piece.bytes;
    // The caption's reference needs no piece from the template: one is made here with just its
    // kind and place.
    const std::string caption_reference = text_reference(program_, dialog_resource, name, language, text_template,
                                                         TemplatePiece {TemplatePiece::Kind::terminated, {}, {TextPlace::Kind::caption}});
    const std::string font = utf8_of_utf16(text_template.font_name).value_or("MS Shell Dlg");
    // Only the translated pane gets ids and marks. That keeps each id from appearing in both
    // panes, leads the links to the translation, and limits the script, which looks for controls
    // with an id, to translated texts.
    const auto pane = [&](bool translation) {
        std::string out = "<div class=\"pane\"><div class=\"caption\"";
        if (translation && !caption_units.empty()) out += mark_attributes(caption_reference);
        out += ">" + drawn(caption_units.empty() ? std::string() : translation ? translated(caption_units, caption_reference)
                                                                                  : *utf8_of_utf16(caption_units)) + "</div>";
        // Sizes are rounded to whole pixels: at 8 points a dialog of 200 by 100 units is 300 by
        // 163 pixels, from 162.5. The dialog's own font is named first, and the style's list
        // serves where the browser lacks it.
        out += "<div class=\"dialog\" style=\"width:" + std::to_string(std::lround(text_template.width * scale.x)) + "px;height:" +
               std::to_string(std::lround(text_template.height * scale.y)) + "px;font-family:'" + escaped(font) + "',var(--dialog-fonts)\">";
        for (const DialogControl& control : text_template.controls) {
            const TextPlace& place = control.place;
            std::string reference;
            std::string text;
            // The control has the position and text, but a reference is made from a piece, so the
            // piece with the same control index is looked up.
            const auto piece = std::find_if(text_template.pieces.begin(), text_template.pieces.end(), [&](const TemplatePiece& p) {
                return p.kind == TemplatePiece::Kind::terminated && p.place.kind == TextPlace::Kind::control && p.place.index == place.index;
            });
            // Without text, with an image or with no piece found, both strings stay empty. The
            // control is still drawn, but with no id, so it is neither marked nor measured.
            if (!control.text.empty() && !control.image && piece != text_template.pieces.end()) {
                reference = text_reference(program_, dialog_resource, name, language, text_template, *piece);
                text = translation ? translated(control.text, reference) : *utf8_of_utf16(control.text);
            }
            const std::string kind = control_class(place, control.image);
            // A combo box's height holds its list, dropped down: drawn closed.
            std::int32_t height = place.control_kind == "COMBOBOX" ? std::min(place.height, 14) : place.height;
            std::int32_t width = place.width;
            // An icon's box of no size takes the icon's own: 32 pixels, about 20 dialog units.
            if (control.image && width == 0) width = 20;
            if (control.image && height == 0) height = 20;
            // data-room keeps the width the template gives, apart from the drawn width that an
            // icon may have had changed above. The script compares the text with it: 60 units at 8
            // points are 90 pixels, less 14 for a check box or radio button and 4 for others.
            out += "<div class=\"ctl " + kind + "\" data-room=\"" + std::to_string(std::lround(place.width * scale.x)) + "\" style=\"left:" +
                   std::to_string(std::lround(place.x * scale.x)) + "px;top:" + std::to_string(std::lround(place.y * scale.y)) +
                   "px;width:" + std::to_string(std::lround(width * scale.x)) + "px;height:" +
                   std::to_string(std::lround(height * scale.y)) + "px\"";
            if (translation && !reference.empty()) out += mark_attributes(reference);
            // The script measures the contents of this span, and the style places box signs and
            // group titles by it.
            out += "><span class=\"text\">";
            // An icon shows a fixed word. A control of no known kind shows its class in italics,
            // or its kind when it has no class, before its text.
            if (kind == "icon") out += "icon";
            else if (kind == "other") out += "<i>" + escaped(place.control_class.empty() ? place.control_kind : place.control_class) + "</i> " + drawn(text);
            else out += drawn(text);
            out += "</span></div>";
        }
        return out + "</div></div>";
    };
    dialogs_ += "<section class=\"resource\"><h3>Dialog " + escaped(std::to_string(name.number)) + " (" + language_name(language) +
                ")</h3><div class=\"side\">" + pane(false) +
                pane(true) + "</div></section>\n";
}

// Rebuilds the nesting of a menu from its flat list of pieces, each of which tells only its depth.
void PageWriter::menu(const ResourceId& name, const ResourceId& language, const TextTemplate& text_template)
{
    const auto list = [&](bool translation) {
        std::string out = "<div class=\"menu\">";
        std::uint32_t depth = 0; // the popups open
        for (const TemplatePiece& piece : text_template.pieces) {
            if (piece.kind != TemplatePiece::Kind::terminated) continue;
            const TextPlace& place = piece.place;
            // Closes the popups that ended before this piece. After a popup at depth 0 and one
            // inside it at depth 1, two are open; a next piece at depth 0 closes both, one at
            // depth 1 only the inner.
            for (; depth > place.depth; --depth) out += "</div>";
            // An item without text is a separator line. A popup without text is not caught here,
            // as its items must still be nested under it.
            if (piece.bytes.empty() && place.kind == TextPlace::Kind::menu_item) {
                out += "<div class=\"separator\"></div>";
                continue;
            }
            const std::string reference = text_reference(program_, menu_resource, name, language, text_template, piece);
            const std::string text = translation ? translated(piece.bytes, reference) : *utf8_of_utf16(piece.bytes);
            // The tab parts the label from the shortcut, as in "Open", tab, "Ctrl+O". With no tab
            // the position is npos: the label is then the whole text and the shortcut is left out.
            const std::size_t tab = text.find('\t');
            // Depth 0 is the menu bar. The arrow goes only to popups inside other popups, since
            // those on the bar open downwards.
            out += std::string("<div class=\"") + (place.depth == 0 ? "bar-item" : "item") + "\"" +
                   (translation ? mark_attributes(reference) : std::string()) + "><span class=\"label\">" +
                   drawn(text.substr(0, tab)) + "</span>" +
                   (tab == std::string::npos ? std::string() : "<span class=\"shortcut\">" + drawn(text.substr(tab + 1)) + "</span>") +
                   (place.kind == TextPlace::Kind::popup && place.depth > 0 ? "<span class=\"arrow\">&#9656;</span>" : "") + "</div>";
            // The popup's box follows the item's closed element and stays open for the pieces
            // after it, so depth must rise with it.
            if (place.kind == TextPlace::Kind::popup) {
                out += "<div class=\"popup\">";
                ++depth;
            }
        }
        // The last popups have no later piece to close them.
        for (; depth > 0; --depth) out += "</div>";
        return out + "</div>";
    };
    menus_ += "<section class=\"resource\"><h3>Menu " + escaped(std::to_string(name.number)) + " (" + language_name(language) +
              ")</h3><div class=\"side\">" + list(false) +
              list(true) + "</div></section>\n";
}

void PageWriter::strings(const ResourceId& name, const ResourceId& language, const TextTemplate& text_template)
{
    for (const TemplatePiece& piece : text_template.pieces) {
        // Strings are the counted pieces; empty ones are unused places in the block and get no
        // row.
        if (piece.kind != TemplatePiece::Kind::counted || piece.bytes.empty()) continue;
        const std::string reference = text_reference(program_, string_resource, name, language, text_template, piece);
        const std::optional<std::string> original = utf8_of_utf16(piece.bytes);
        // A block holds 16 strings and blocks are numbered from 1, so place 3 of block 7 is string
        // 6 * 16 + 3 = 99. The texts are escaped but not drawn, so an & stays visible. Only the
        // translation's cell carries the id and marks.
        tables_ += "<tr><td>" + std::to_string((name.number - 1) * 16 + piece.place.index) + "</td><td>" +
                   escaped(original.value_or("?")) + "</td><td" + mark_attributes(reference) + ">" +
                   escaped(translated(piece.bytes, reference)) + "</td></tr>\n";
    }
}

// The selectors must match the classes that control_class, dialog() and menu() write. Controls are
// placed absolutely inside their dialog, and border-box keeps borders within the computed size.
// Text beyond a control is cut off, except for a group, whose title sits above its border. The
// rule for "untranslated" follows the general one for marks, so its colour wins for a text with
// several kinds.
constexpr std::string_view style = R"(
:root { --chinese-fonts: "Microsoft JhengHei", "PMingLiU", "MingLiU", "Noto Sans CJK TC", "Noto Sans TC", "Source Han Sans TC",
        "WenQuanYi Zen Hei", "WenQuanYi Micro Hei", "AR PL UMing TW", "PingFang TC", "Heiti TC", sans-serif;
        --dialog-fonts: "Tahoma", "Segoe UI", "DejaVu Sans", var(--chinese-fonts); }
body { font-family: var(--chinese-fonts); margin: 1em; background: #f4f4f4; }
.side { display: flex; gap: 2em; align-items: flex-start; }
.pane { border: 1px solid #888; background: #f0f0f0; }
.caption { background: #3a6ea5; color: white; font-size: 12px; padding: 2px 6px; min-height: 15px; }
.dialog { position: relative; font-size: 11px; }
.ctl { position: absolute; box-sizing: border-box; overflow: hidden; white-space: nowrap; line-height: 1.2; }
.ctl.static { white-space: normal; } .ctl.center { text-align: center; } .ctl.right { text-align: right; }
.ctl.button { border: 1px solid #555; background: #e1e1e1; display: flex; align-items: center; justify-content: center; }
.ctl.default { border-width: 2px; }
.ctl.check .text::before { content: "\2610 "; } .ctl.radio .text::before { content: "\25CB "; }
.ctl.group { border: 1px solid #aaa; overflow: visible; } .ctl.group .text { position: relative; top: -0.7em; background: #f0f0f0; padding: 0 2px; }
.ctl.edit, .ctl.list { border: 1px solid #777; background: white; }
.ctl.icon { border: 1px dashed #777; font-size: 9px; color: #777; text-align: center; }
.ctl.other { border: 1px dashed #b55; }
.menu { display: inline-block; background: white; border: 1px solid #888; font-size: 12px; min-width: 12em; }
.bar-item { font-weight: bold; background: #ddd; padding: 2px 6px; }
.item { display: flex; padding: 2px 6px 2px 18px; } .item .label { flex: 1; } .item .shortcut { margin-left: 2em; }
.popup { margin-left: 1em; border-left: 1px solid #ccc; }
.separator { border-top: 1px solid #aaa; margin: 3px 0; }
[data-mark] { outline: 2px solid #d22; outline-offset: -1px; }
[data-mark~="untranslated"] { outline-color: #e90; }
table { border-collapse: collapse; background: white; } td { border: 1px solid #bbb; padding: 2px 6px; }
.summary li a { margin-right: 0.5em; }
)";

// Measured in the browser with the fonts it has: a text wider than its
// control is marked; and whether the browser has a Chinese font at all.
constexpr std::string_view script = R"(
(function () {
  var canvas = document.createElement("canvas").getContext("2d");
  function width(text, font) { canvas.font = font; return canvas.measureText(text).width; }
  // A script cannot ask for the fonts: a Chinese character drawn as a
  // character no font has (a box) means there is none.
  function pixels(text) {
    var board = document.createElement("canvas");
    board.width = 40; board.height = 40;
    var context = board.getContext("2d");
    context.font = "32px " + getComputedStyle(document.body).fontFamily;
    context.fillText(text, 2, 32);
    return Array.prototype.join.call(context.getImageData(0, 0, 40, 40).data, ",");
  }
  var found = pixels("\u7e41") !== pixels("\udbff\udffd");
  if (!found) {
    var note = document.getElementById("fonts");
    note.textContent = "This browser has no Chinese font: the translations are drawn as boxes and their widths are not measured.";
    note.setAttribute("data-mark", "no-chinese-font");
  }
  var overflows = 0;
  document.querySelectorAll(".dialog .ctl[id]").forEach(function (control) {
    var text = control.querySelector(".text");
    if (!text || !found) return;
    var style = getComputedStyle(control);
    var room = parseFloat(control.getAttribute("data-room")) - (control.classList.contains("check") || control.classList.contains("radio") ? 14 : 4);
    var lines = control.classList.contains("static") ? Math.max(1, Math.floor(control.clientHeight / parseFloat(style.fontSize) / 1.2)) : 1;
    var wide = width(text.textContent, style.fontSize + " " + style.fontFamily);
    if (wide > room * lines) {
      var marks = (control.getAttribute("data-mark") || "").split(" ").filter(Boolean);
      if (marks.indexOf("overflow") < 0) marks.push("overflow");
      control.setAttribute("data-mark", marks.join(" "));
      control.setAttribute("data-measured", Math.round(wide) + " of " + Math.round(room * lines));
      overflows++;
    }
  });
  document.getElementById("measured").textContent = overflows + " texts wider than their controls as this browser draws them";
})();
)";

// Joins the collected parts without changing them. The page carries its style and script within
// itself, so it needs no other file, and it declares UTF-8, in which the texts were converted.
std::string PageWriter::finish() const
{
    std::string out = std::string(page_start) + "<html lang=\"zh-Hant\"><head><meta charset=\"utf-8\"><title>" + escaped(program_) +
                      ": the translation previewed</title><style>" + std::string(style) + "</style></head><body>\n";
    out += "<h1>" + escaped(program_) + "</h1>\n<section class=\"summary\"><ul>\n";
    // A fixed list, so a kind without marks is still shown, with 0. A mark of a kind not named
    // here is outlined at its text but has no line in the summary.
    for (const char* kind : {"untranslated", "overflow", "duplicate-key", "access-key", "placeholder", "shortcut"}) {
        // find and not the index operator, which would add an entry and cannot be used in a const
        // method.
        const auto count = counts_.find(kind);
        out += "<li data-count=\"" + std::string(kind) + "\">" + kind + ": " + std::to_string(count == counts_.end() ? 0 : count->second);
        // The links stop at 50 a kind while the number still counts all: 120 marks show 120 and 50
        // links.
        if (const auto links = links_.find(kind); links != links_.end())
            for (std::size_t k = 0; k < links->second.size() && k < 50; ++k)
                out += " <a href=\"#" + id_of(links->second[k]) + "\">" + escaped(links->second[k]) + "</a>";
        out += "</li>\n";
    }
    // Both texts hold until the script runs. It looks up "measured" and "fonts" by these ids to
    // write its results, so the ids must stay as they are.
    out += "<li id=\"measured\">widths not measured (the page's script did not run)</li></ul>\n"
           "<p id=\"fonts\">Widths are measured with this browser's fonts, which only approximate the program's font on "
           "Chinese Windows; the marks of overflow also come from the tools' own estimate.</p></section>\n";
    out += "<h2>Dialogs</h2>\n" + dialogs_ + "<h2>Menus</h2>\n" + menus_ + "<h2>String tables</h2>\n<table><tr><td>id</td><td>original</td><td>translation</td></tr>\n" +
           tables_ + "</table>\n";
    // Last in the body because the script runs as soon as it is read and needs the elements above
    // to exist. It is inserted unescaped, so its text must never contain a closing script tag.
    out += "<script>" + std::string(script) + "</script></body></html>\n";
    return out;
}

} // namespace

// The writer lives only within this call, so the callback it refers to stays valid throughout.
// Each template lives just as long as the call that draws it.
std::string preview_page(ResourceDirectory& tree, std::string_view program, const WholeAnswer& answer,
                         const std::vector<TextMark>& marks)
{
    PageWriter page(program, answer, marks);
    for_each_text_resource(tree, [&](std::uint32_t type, const ResourceId& name, ResourceEntry& language) {
        // The try stands inside the loop, so a Failure costs one resource and the rest are still
        // drawn. Dialogs and menus are added to the page in one step once complete, so a failure
        // leaves no half-open section. Exceptions of other types go on to the caller.
        try {
            page.resource(type, name, language.id, read_text_template(type, language.data.bytes));
        } catch (const Failure&) {
            // A template that cannot be read is drawn by nothing; runepatch keeps it as it is.
        }
    });
    return page.finish();
}

} // namespace rune
