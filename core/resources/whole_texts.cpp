/*
 * Replaces the texts of string tables, menus and dialogs by whole translations and checks the
 * result. For each resource, translate_whole_texts reads the template and has it written again,
 * with rewrite asked for every text that is not empty. What rewrite gathers in TemplateTexts is
 * then checked: changed texts one by one, and all texts of the template together for clashing
 * access keys. Findings build up as marks in the shared WholeResult, and those with a message
 * become its warnings at the end.
 */
#include "core/resources/whole_texts.hpp"

#include "core/base/failure.hpp"
#include "core/base/utf8.hpp"
#include "core/dictionary/translation_check.hpp"
#include "core/po/po_writer.hpp"
#include "core/resources/program_texts.hpp"
#include "core/resources/resource_patch.hpp"
#include "core/resources/resource_texts.hpp"

#include <algorithm>
#include <map>

namespace rune {

namespace {


// The access key a text marks, upper-cased ASCII or the UTF-8 character; empty for none.
std::string access_key(std::string_view text)
{
    // A doubled && stands for a plain ampersand and is stepped over, and a lone & at the very end
    // marks nothing: "&&Save &as" gives "A".
    for (std::size_t i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != '&') continue;
        if (text[i + 1] == '&') {
            ++i;
            continue;
        }
        const auto byte = static_cast<unsigned char>(text[i + 1]);
        if (byte < 0x80) return std::string(1, static_cast<char>(byte >= 'a' && byte <= 'z' ? byte - 32 : byte));
        const utf8::Decoded decoded = utf8::decode_multi_byte(text, i + 1);
        return std::string(text.substr(i + 1, decoded.length == 0 ? 1 : decoded.length));
    }
    return {};
}


// A text that stays as it was has the same string in both fields; check_keys relies on that to
// tell which texts changed.
struct Translated {
    std::string original, translation; // UTF-8
    std::string reference;
    TextPlace place;
};

// How many lines the control shows: a static that wraps or a button marked
// BS_MULTILINE as many as its height holds (a line is 8 dialog units), any
// other one.
std::int32_t lines_of(const TextPlace& place)
{
    const std::string& kind = place.control_kind;
    const bool wrapping_static = (kind == "LTEXT" || kind == "CTEXT" || kind == "RTEXT");
    // The same style bit has other meanings for edit, combo and list boxes, so those are left out.
    const bool multiline_button = (place.style & 0x2000) != 0 && kind != "EDITTEXT" && kind != "COMBOBOX" && kind != "LISTBOX" &&
                                  !wrapping_static;
    // A static 20 units high holds 2 lines; one of 7 units would hold 0 and is counted as 1.
    return wrapping_static || multiline_button ? std::max(1, place.height / 8) : 1;
}

// The room for a control's text: a check box's or radio button's box takes 12 units.
std::int32_t room_of(const TextPlace& place)
{
    const std::string& kind = place.control_kind;
    const bool boxed = kind.find("CHECKBOX") != std::string::npos || kind.find("RADIOBUTTON") != std::string::npos ||
                       kind == "STATE3" || kind == "AUTO3STATE";
    // The lines' widths are added up: a static of 100 by 24 units has room for 300, a check box 60
    // wide for 48. Nothing is allowed for space lost where lines wrap.
    return std::max(0, place.width - (boxed ? 12 : 0)) * lines_of(place);
}

void check(const Translated& text, std::vector<TextMark>& found)
{
    const std::string where = text.reference + ": \"" + escapes_shown(text.translation) + "\"";
    const auto mark = [&](const char* kind, const std::string& message) { found.push_back({text.reference, kind, message}); };
    // The kind is picked from the message's wording: one with a % is about a directive, any other
    // about the access key. An added key is looked for only when nothing was lost.
    if (const std::string lost = lost_in_translation(text.original, text.translation); !lost.empty())
        mark(lost.find('%') != std::string::npos ? "placeholder" : "access-key", where + ": the translation " + lost);
    else if (access_marks(text.translation) > access_marks(text.original))
        mark("access-key", where + ": the translation adds an & access key");
    // Compared from the TAB to the end, so the shortcut must stay exactly as it was:
    // "Save\tCtrl+S" may change only before the TAB.
    const std::size_t tab = text.original.find('\t');
    if (tab != std::string::npos) {
        const std::size_t other = text.translation.find('\t');
        if (other == std::string::npos || text.translation.substr(other) != text.original.substr(tab))
            mark("shortcut", where + ": the shortcut part \"" + escapes_shown(text.original.substr(tab + 1)) + "\" is lost or changed");
    }
    // Only controls have a box to overflow. "Cancel" is estimated at 24 units, so a button 20 wide
    // is marked.
    if (text.place.kind == TextPlace::Kind::control && text.place.width > 0) {
        const std::size_t wide = estimated_width(text.translation);
        if (static_cast<std::int64_t>(wide) > room_of(text.place))
            mark("overflow", where + ": about " + std::to_string(wide) + " dialog units wide, its control has " +
                                 std::to_string(room_of(text.place)));
    }
}

// Two texts of one menu level or one dialog with the same access key,
// where the originals' keys were distinct.
void check_keys(const std::vector<Translated>& texts, std::vector<TextMark>& found)
{
    std::map<std::string, std::vector<const Translated*>> groups; // by menu level (its popup) or the dialog
    for (const Translated& text : texts) {
        // Strings and captions have no access key that could clash with another's. A dialog's
        // controls all share the group with the empty name, as do the items on a menu's bar; the
        // two never mix, since the texts come from one template.
        if (text.place.kind == TextPlace::Kind::string || text.place.kind == TextPlace::Kind::caption) continue;
        groups[text.place.kind == TextPlace::Kind::control ? std::string() : text.place.parent].push_back(&text);
    }
    for (const auto& [level, members] : groups) {
        std::map<std::string, std::vector<const Translated*>> by_key, by_original;
        for (const Translated* text : members) {
            if (const std::string key = access_key(text->translation); !key.empty()) by_key[key].push_back(text);
            if (const std::string key = access_key(text->original); !key.empty()) by_original[key].push_back(text);
        }
        for (const auto& [key, same] : by_key) {
            if (same.size() < 2) continue;
            // Only where a translation made the clash.
            if (std::none_of(same.begin(), same.end(), [](const Translated* t) { return t->translation != t->original; })) continue;
            // A clash is passed over when the first of its texts already shared its original key
            // with another text.
            bool distinct_before = true;
            for (const auto& [original_key, originals] : by_original)
                if (originals.size() > 1 && std::find(originals.begin(), originals.end(), same.front()) != originals.end())
                    distinct_before = false;
            if (!distinct_before) continue;
            std::string line = same.front()->reference + ": the access key " + key + " is also that of";
            for (std::size_t k = 1; k < same.size(); ++k) line += (k == 1 ? " " : ", ") + same[k]->reference;
            // Every text of the clash gets a mark, but only the first carries the line, so three
            // texts with one key give three marks and a single warning.
            for (const Translated* text : same) found.push_back({text->reference, "duplicate-key", text == same.front() ? line : std::string()});
        }
    }
}

} // namespace

std::size_t estimated_width(std::string_view utf8)
{
    std::size_t width = 0;
    for (std::size_t i = 0; i < utf8.size();) {
        const auto byte = static_cast<unsigned char>(utf8[i]);
        // "&Save" counts 4 characters, 16 units. Of a doubled && the first is counted and both are
        // stepped over, so "A && B" takes 20; an & at the very end counts as a character.
        if (byte == '&' && i + 1 < utf8.size() && utf8[i + 1] != '&') {
            ++i;
            continue;
        }
        if (byte < 0x80) {
            width += byte == '\t' ? 0 : 4;
            i += byte == '&' ? 2 : 1;
            continue;
        }
        const utf8::Decoded decoded = utf8::decode_multi_byte(utf8, i);
        width += 8;
        // Bytes that do not decode still move on by one, so the loop ends on any input.
        i += decoded.length == 0 ? 1 : decoded.length;
    }
    return width;
}

namespace {

// The texts of one template, as they were and as they are translated.
struct TemplateTexts {
    // `translated` holds the changed texts only; `all` also holds the unchanged ones, as a new
    // access key may clash with one of theirs.
    std::vector<Translated> translated, all;
};

// One text's new form (UTF-16LE), or nothing where it stays as it was.
std::optional<std::string> rewrite(const std::string& reference, const TemplatePiece& piece, std::size_t longest,
                                   const WholeAnswer& answer, TemplateTexts& texts, WholeResult& result)
{
    ++result.counts.texts;
    const std::optional<std::string> original = utf8_of_utf16(piece.bytes);
    // A text that has no UTF-8 form is never looked up; it is reported as untranslated and stays
    // out of the checks.
    const std::optional<std::string> translation = original ? answer(*original, reference) : std::nullopt;
    // Entered as unchanged first; the last lines of this function put in the translation once it
    // is accepted.
    if (original) texts.all.push_back({*original, *original, reference, piece.place});
    const auto untranslated = [&] {
        result.untranslated.push_back(reference + ": " + escapes_shown(original.value_or("(a text PO cannot hold)")));
        result.marks.push_back({reference, "untranslated", {}});
        return std::optional<std::string> {};
    };
    if (!translation) return untranslated();
    const std::string units = utf16_of_utf8(*translation);
    // Two bytes make one UTF-16 unit, the measure `longest` is given in. A translation that is too
    // long is noted and then listed as untranslated too, so it never reaches the counts below.
    if (units.size() / 2 > longest) {
        result.notes.push_back(reference + ": the translation is longer than the " + std::to_string(longest) +
                               " characters a string may have; the text is kept as it was");
        return untranslated();
    }
    ++result.counts.translated;
    // A translation equal to its text counts as done, not as untranslated, yet leaves the bytes
    // alone.
    if (*translation == *original) {
        ++result.counts.kept;
        return std::nullopt;
    }
    texts.translated.push_back({*original, *translation, reference, piece.place});
    texts.all.back().translation = *translation;
    return units;
}

} // namespace

WholeResult translate_whole_texts(ResourceDirectory& tree, std::string_view program, const WholeAnswer& answer)
{
    WholeResult result;
    for_each_text_resource(tree, [&](std::uint32_t type, const ResourceId& name, ResourceEntry& language) {
        TextTemplate text_template;
        try {
            text_template = read_text_template(type, language.data.bytes);
        } catch (const Failure& failure) {
            // Only this resource is given up: its bytes stay, it is not counted, and the walk goes
            // on with the next.
            result.notes.push_back(describe(type, name, language.id) + " is kept as it was: " + failure.what());
            return;
        }
        ++result.counts.resources;
        TemplateTexts texts;
        std::string written = write_text_template(text_template, [&](const TemplatePiece& piece, std::size_t longest) {
            // Empty texts are neither counted nor listed as untranslated.
            if (piece.bytes.empty()) return std::optional<std::string> {};
            return rewrite(text_reference(program, type, name, language.id, text_template, piece), piece, longest, answer, texts, result);
        });
        for (const Translated& text : texts.translated) check(text, result.marks);
        check_keys(texts.all, result.marks);
        // Stored only when some text changed, so a resource without translations keeps its very
        // bytes.
        if (!texts.translated.empty()) language.data.bytes = std::move(written);
    });
    // Untranslated texts have a list of their own, and the empty messages belong to clashes
    // already told by their first text.
    for (const TextMark& mark : result.marks)
        if (mark.kind != "untranslated" && !mark.message.empty()) result.warnings.push_back(mark.message);
    return result;
}

} // namespace rune
