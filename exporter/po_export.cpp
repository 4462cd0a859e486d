/*
 * Turns a dictionary's word groups into PO text without touching a file itself. write_po starts a
 * buffer with the header, lets add_entry append each group that is not a phrase, and hands the
 * buffer to the caller's callback whenever it has grown large enough and once more at the end.
 * What add_entry returns, together with the number of translations, decides which count an entry
 * falls under. export_po runs the same path with a callback that gathers the pieces in one string.
 */
#include "exporter/po_export.hpp"

#include "core/base/cp950.hpp"
#include "core/base/failure.hpp"
#include "core/base/utf8.hpp"
#include "core/dictionary/big5_text.hpp"
#include "core/dictionary/dictionary_format.hpp"
#include "core/dictionary/translation_check.hpp"
#include "core/dictionary/word_groups.hpp"
#include "core/platform/interrupt.hpp"
#include "core/po/po_writer.hpp"

#include <algorithm>
#include <cstdio>
#include <optional>

namespace rune {

namespace {


// Big5 in a comment or the header: its characters, bytes that are none escaped.
std::string as_utf8(std::string_view big5) { return cp950::shown(big5); }

// The bytes in hexadecimal, "A3 C0".
std::string hex_bytes(std::string_view bytes)
{
    std::string text;
    for (const char c : bytes) {
        char byte[4];
        // Without the cast a signed char holding A3 would be widened to FFFFFFA3, and the
        // four-byte buffer would cut that to FFF.
        std::snprintf(byte, sizeof byte, "%02X", static_cast<unsigned char>(c));
        text.append(text.empty() ? "" : " ").append(byte);
    }
    return text;
}

// The name of the program in the dictionary's header: "Glimmerand-NOTEPAD.EXE 字典檔".
std::string project_of(std::string_view header)
{
    std::string_view name = header;
    const std::string start = dictionary_format::header_start();
    // Start and suffix are removed independently, so a header that lacks either one still gives a
    // name from what is left.
    if (name.starts_with(start)) name.remove_prefix(start.size());
    const std::string suffix(messages::header_suffix);
    if (name.ends_with(suffix)) name.remove_suffix(suffix.size());
    const utf8::Verdict verdict = utf8::inspect(name);
    std::string text = verdict.valid ? std::string(name) : as_utf8(name);
    // A line break would end the header's comment line, and a quote or backslash has a meaning of
    // its own in a PO string. Going byte by byte is harmless to UTF-8, whose multi-byte characters
    // use only bytes from 0x80 up.
    std::replace_if(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == '"' || c == '\\'; }, '?');
    return text.empty() ? std::string("dictionary") : text;
}

} // namespace

namespace {

void add_header(std::string& out, std::string_view header, std::string_view reference_name, std::string_view created)
{
    const std::string project = project_of(header);
    add_po_header(out, "Translations of " + project + ", from " + std::string(reference_name) + ".", project, created);
}

// Translations given two ways: by their last lines, the last one counting.
std::vector<const WordGroup::Translation*> by_last_line(const WordGroup& group)
{
    // The pointers lead into the group's own translations, so the result must not outlive the
    // group.
    std::vector<const WordGroup::Translation*> order;
    for (const WordGroup::Translation& translation : group.translations) order.push_back(&translation);
    std::sort(order.begin(), order.end(), [](auto a, auto b) { return a->last_line < b->last_line; });
    return order;
}

// Whether the entry has a translation.
bool add_entry(std::string& out, const WordGroup& entry, std::string_view reference_name, std::vector<std::string>& warnings)
{
    out += "\n";
    // A translation that is no Big5 text goes in a comment, as its bytes: an
    // escape in the msgstr would come back from the PO file as literal text.
    std::optional<std::string> translation;
    // The optional stays unset both for a word without translations and for one whose last
    // translation does not convert; either way the msgstr below is empty.
    if (!entry.translations.empty()) {
        const WordGroup::Translation& last = entry.last_given();
        translation = cp950::to_utf8(last.text);
        if (!translation) {
            out += "# The translation in the file is no Big5 text, bytes " + hex_bytes(last.text) + "\n";
            warnings.push_back("line " + std::to_string(last.last_line + 1) + ": the translation of " + std::string(entry.word) +
                               " is no Big5 text (" + as_utf8(last.text) + "): its msgstr is left empty, its bytes are in a comment");
        }
    }
    if (!entry.spellings.empty()) {
        out += "# Also spelled:";
        for (const std::string_view spelling : entry.spellings) out.append(" ").append(spelling);
        out += "\n";
    }
    const bool fuzzy = entry.translations.size() > 1;
    if (fuzzy) {
        out += "# Other translations in the file:";
        const std::vector<const WordGroup::Translation*> order = by_last_line(entry);
        for (std::size_t t = 0; t + 1 < order.size(); ++t)
            out += (t == 0 ? " " : "; ") + as_utf8(order[t]->text) + " (line " + std::to_string(order[t]->last_line + 1) + ")";
        out += "\n";
    }
    out += "#. " + std::to_string(entry.occurrences) + (entry.occurrences == 1 ? " occurrence\n" : " occurrences\n");
    out += "#: " + std::string(reference_name) + ":" + std::to_string(entry.line) + "\n";
    // The flag line is left out when there is no flag; with both it reads "#, fuzzy, c-format".
    if (fuzzy || is_c_format(entry.word)) {
        out += "#,";
        if (fuzzy) out += " fuzzy";
        if (is_c_format(entry.word)) out += fuzzy ? ", c-format" : " c-format";
        out += "\n";
    }
    add_po_string(out, "msgid", entry.word);
    add_po_string(out, "msgstr", translation.value_or(std::string()));
    return translation.has_value();
}

} // namespace

PoWritten write_po(const WordGroups& words, std::string_view header, std::string_view reference_name, std::string_view created,
                   const std::function<void(std::string_view piece)>& out)
{
    PoWritten po;
    std::string piece;
    add_header(piece, header, reference_name, created);
    words.for_each([&](const WordGroup& entry) {
        // Looks for an interrupt at 65535 entries, then at 131071 and so on, so the check costs
        // little per word. Phrases return before the count goes up.
        if (po.counts.entries % 65536 == 65535) stop_if_interrupted();
        if (entry.phrase) {
            ++po.counts.phrases;
            return;
        }
        const bool translated = add_entry(piece, entry, reference_name, po.warnings);
        ++po.counts.entries;
        // Tested before fuzzy: a word with several translations whose last one is no Big5 text
        // counts as empty, though its entry carries the fuzzy flag.
        if (!translated) ++po.counts.empty;
        else if (entry.translations.size() > 1) ++po.counts.fuzzy;
        else ++po.counts.translated;
        // Tested only after a whole entry, so a piece ends at an entry's end and may run somewhat
        // past 262144 bytes.
        if (piece.size() >= (std::size_t {1} << 18)) {
            out(piece);
            piece.clear();
        }
    });
    // Hands over the rest, which is the header alone when there are no entries and an empty piece
    // when the last entry has just been flushed.
    out(piece);
    return po;
}

PoFile export_po(const FilePairs& input, std::string_view reference_name, std::string_view created)
{
    PoFile po;
    // The temporary WordGroups lives until write_po returns, which is long enough because the
    // result holds only counts and warning strings of its own.
    PoWritten written = write_po(WordGroups(input), input.header, reference_name, created,
                                 [&](std::string_view piece) { po.text.append(piece); });
    po.counts = written.counts;
    po.warnings = std::move(written.warnings);
    return po;
}

} // namespace rune
