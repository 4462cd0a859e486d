/*
 * Turns the pairs of a dictionary into the text of a PO file and its counts, all in memory.
 * export_po gathers the pairs into one Entry per word, then appends the header and the entries to
 * one string. The gathering has to be finished first, since a later pair can still add an
 * occurrence, a spelling or a translation to an early entry. Translations stay Big5 until they are
 * written, so they are compared byte by byte as the dictionary holds them; as_utf8 converts them
 * and po_escaped makes them fit between quotes.
 */
#include "exporter/po_export.hpp"

#include "core/base/ascii.hpp"
#include "core/base/failure.hpp"
#include "core/base/utf8.hpp"
#include "core/dictionary/big5_text.hpp"
#include "core/dictionary/dictionary_format.hpp"
#include "core/dictionary/translation_check.hpp"

#include <algorithm>
#include <unordered_map>

namespace rune {

namespace {

struct Entry {
    std::string msgid; // the first spelling
    std::size_t line = 0;
    std::size_t occurrences = 0;
    std::vector<std::string> spellings; // the others
    std::vector<std::pair<std::string, std::size_t>> translations; // distinct, Big5, with a line each, in order
};

// Big5 as UTF-8; a byte that is no character as '?' (the file was checked).
std::string as_utf8(std::string_view big5)
{
    // The conversion is all or nothing: when it fails, every byte from 0x80 up becomes '?', those
    // of good characters too, and the ASCII bytes stay.
    if (auto text = utf8_from_big5_text(big5)) return *text;
    std::string text;
    for (char c : big5) text += static_cast<unsigned char>(c) < 0x80 ? c : '?';
    return text;
}

// Printf's directives only: msgfmt checks those; a numbered one (%1) is no C format.
bool is_c_format(std::string_view word)
{
    const std::vector<std::string_view> directives = format_directives(word);
    // One directive of another kind is enough to deny the flag: a word with both %s and %1 gets
    // none. The test for digits skips the first character, the percent sign.
    return !directives.empty() && std::none_of(directives.begin(), directives.end(), [](std::string_view d) {
        return d.back() == '!' || std::all_of(d.begin() + 1, d.end(), [](char c) { return c >= '0' && c <= '9'; });
    });
}

// The name of the program in the dictionary's header: "Glimmerand-NOTEPAD.EXE 字典檔".
std::string project_of(std::string_view header)
{
    std::string_view name = header;
    const std::string start = dictionary_format::header_start();
    // Each end is cut off only where it is found, so a header of another form is kept whole as the
    // name.
    if (name.starts_with(start)) name.remove_prefix(start.size());
    const std::string suffix(messages::header_suffix);
    if (name.ends_with(suffix)) name.remove_suffix(suffix.size());
    const utf8::Verdict verdict = utf8::inspect(name);
    std::string text = verdict.valid ? std::string(name) : as_utf8(name);
    // The name also goes into a comment line that is not escaped, where a line break would end the
    // comment. The cast keeps UTF-8 bytes, negative in a signed char, from counting as control
    // characters.
    std::replace_if(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == '"' || c == '\\'; }, '?');
    return text.empty() ? std::string("dictionary") : text;
}

void add_string(std::string& out, std::string_view keyword, std::string_view text)
{
    out.append(keyword).append(" \"").append(po_escaped(text)).append("\"\n");
}

} // namespace

std::string po_escaped(std::string_view text)
{
    static constexpr char hex[] = "01234567";
    std::string out;
    for (const char c : text) {
        switch (c) {
        case '\\': out += "\\\\"; break;
        case '"': out += "\\\""; break;
        case '\n': out += "\\n"; break;
        case '\t': out += "\\t"; break;
        case '\r': out += "\\r"; break;
        default:
            // Other control bytes become three octal digits: 0x1B is 27, which gives 0, 3 and 3,
            // so \033. With fewer digits, a digit that follows in the text could be read as part
            // of the escape. Bytes from 0x80 up pass unchanged, which keeps UTF-8 whole.
            if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
                const auto byte = static_cast<unsigned char>(c);
                out += '\\';
                out += hex[byte >> 6];
                out += hex[(byte >> 3) & 7];
                out += hex[byte & 7];
            } else {
                out += c;
            }
        }
    }
    return out;
}

namespace {

// One entry per word compared without case, in the order of first
// occurrence; phrases only counted.
std::vector<Entry> gather_entries(const MergeInput& input, std::size_t& phrase_count)
{
    std::vector<Entry> entries;
    std::unordered_map<std::string, std::size_t> by_key;
    std::unordered_map<std::string, bool> phrases;
    for (const InputPair& pair : input.pairs) {
        if (pair.word.find(' ') != std::string::npos) {
            // The map serves as a set: a phrase that comes again, in whatever case, is counted
            // once.
            phrases.try_emplace(ascii::upper(pair.word), true);
            continue;
        }
        // The index offered is the one a new entry will get. For a known key the stored index
        // stays and added is false, so place->second is right either way.
        auto [place, added] = by_key.try_emplace(ascii::upper(pair.word), entries.size());
        if (added) entries.push_back({pair.word, pair.line, 0, {}, {}});
        Entry& entry = entries[place->second];
        ++entry.occurrences;
        // The key ignores case but this comparison does not: Open, OPEN, open, OPEN give the msgid
        // Open and the other spellings OPEN and open.
        if (pair.word != entry.msgid && std::find(entry.spellings.begin(), entry.spellings.end(), pair.word) == entry.spellings.end())
            entry.spellings.push_back(pair.word);
        // A second line equal to the word is what the finder writes for the translator to replace,
        // so it counts as no translation. The occurrence has been counted by then.
        if (pair.translation.empty() || pair.translation == pair.word) continue;
        auto same = std::find_if(entry.translations.begin(), entry.translations.end(),
                                 [&](const auto& t) { return t.first == pair.translation; });
        // A repeated translation moves to the end: A, B, A leaves B, A, so A is exported and B
        // goes into the comment. Without the erase A would be listed twice.
        if (same != entry.translations.end()) entry.translations.erase(same); // the last one counts
        // The translation stands on the line after its word, hence the 1.
        entry.translations.push_back({pair.translation, pair.line + 1});
    }
    phrase_count = phrases.size();
    return entries;
}

void add_header(std::string& out, const MergeInput& input, std::string_view reference_name, std::string_view created)
{
    out += "# Translations of " + project_of(input.header) + ", from " + std::string(reference_name) + ".\n";
    // In a PO file the entry with the empty msgid is the header. Its msgstr goes on over the
    // quoted lines below, each ending in an escaped line break that is added after po_escaped,
    // which would otherwise double the backslash.
    out += "msgid \"\"\nmsgstr \"\"\n";
    for (const std::string& field : {"Project-Id-Version: " + project_of(input.header), std::string("Report-Msgid-Bugs-To: "),
                                     "POT-Creation-Date: " + std::string(created), "PO-Revision-Date: " + std::string(created),
                                     std::string("Last-Translator: "), std::string("Language-Team: "),
                                     std::string("Language: zh_TW"), std::string("MIME-Version: 1.0"),
                                     std::string("Content-Type: text/plain; charset=UTF-8"),
                                     std::string("Content-Transfer-Encoding: 8bit")})
        out.append("\"").append(po_escaped(field)).append("\\n\"\n");
}

void add_entry(std::string& out, const Entry& entry, std::string_view reference_name)
{
    out += "\n";
    if (!entry.spellings.empty()) {
        out += "# Also spelled:";
        for (const std::string& spelling : entry.spellings) out += " " + spelling;
        out += "\n";
    }
    const bool fuzzy = entry.translations.size() > 1;
    if (fuzzy) {
        out += "# Other translations in the file:";
        // Stops before the last translation, which is the one that goes into msgstr.
        for (std::size_t t = 0; t + 1 < entry.translations.size(); ++t)
            out += (t == 0 ? " " : "; ") + as_utf8(entry.translations[t].first) + " (line " +
                   std::to_string(entry.translations[t].second) + ")";
        out += "\n";
    }
    out += "#. " + std::to_string(entry.occurrences) + (entry.occurrences == 1 ? " occurrence\n" : " occurrences\n");
    out += "#: " + std::string(reference_name) + ":" + std::to_string(entry.line) + "\n";
    if (fuzzy || is_c_format(entry.msgid)) {
        out += "#,";
        if (fuzzy) out += " fuzzy";
        if (is_c_format(entry.msgid)) out += fuzzy ? ", c-format" : " c-format";
        out += "\n";
    }
    add_string(out, "msgid", entry.msgid);
    // An empty msgstr is how a PO file marks a word as untranslated.
    add_string(out, "msgstr", entry.translations.empty() ? std::string() : as_utf8(entry.translations.back().first));
}

} // namespace

PoFile export_po(const MergeInput& input, std::string_view reference_name, std::string_view created)
{
    PoFile po;
    const std::vector<Entry> entries = gather_entries(input, po.counts.phrases);
    add_header(po.text, input, reference_name, created);
    for (const Entry& entry : entries) {
        add_entry(po.text, entry, reference_name);
        ++po.counts.entries;
        // Each entry falls under exactly one of empty, fuzzy and translated, so the three add up
        // to entries. Phrases are outside that sum.
        if (entry.translations.empty()) ++po.counts.empty;
        else if (entry.translations.size() > 1) ++po.counts.fuzzy;
        else ++po.counts.translated;
    }
    return po;
}

} // namespace rune
