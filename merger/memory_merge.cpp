// A PO file of texts folded into the memory of texts DICTION.PO, held for
// the whole merge, checked whole first, written aside and renamed, the
// previous memory kept as DICTION.OLD; then its one-word texts into the
// master DICTION.TXT, the memory first, so a stop between the two leaves
// both valid and merging again completes it.
#include "merger/merge.hpp"

#include "core/base/failure.hpp"
#include "core/dictionary/big5_text.hpp"
#include "core/dictionary/dictionary_format.hpp"
#include "core/dictionary/file_aside.hpp"
#include "core/dictionary/translation_check.hpp"
#include "core/platform/interrupt.hpp"
#include "core/platform/name_resolution.hpp"
#include "core/platform/platform.hpp"
#include "core/platform/whole_file.hpp"
#include "core/po/po_catalog.hpp"
#include "core/po/po_writer.hpp"
#include "core/po/text_memory.hpp"
#include "core/resources/program_texts.hpp"
#include "core/resources/text_translation.hpp"

#include <algorithm>
#include <map>

namespace rune {

namespace {

using Key = std::pair<std::string, std::string>; // (context or "", text)

struct MemoryEntry {
    Key key;
    bool has_context = false;
    std::string translation;
    std::string first_for;
};

std::vector<std::string> sorted_directives(std::string_view text)
{
    std::vector<std::string> directives;
    for (const std::string_view d : format_directives(text)) directives.emplace_back(d);
    std::sort(directives.begin(), directives.end());
    return directives;
}

// Why the memory cannot take the translation as it stands (what msgfmt -c
// rejects); empty when it can.
std::string unfit(const PoEntry& entry)
{
    if (sorted_directives(entry.msgid) != sorted_directives(entry.msgstr)) return "loses or adds a % directive";
    if (entry.msgid.starts_with('\n') != entry.msgstr.starts_with('\n') || entry.msgid.ends_with('\n') != entry.msgstr.ends_with('\n'))
        return "changes the line ends at its start or end";
    return {};
}

// The program a PO file of texts is for, from its header.
std::string program_in(std::string_view header)
{
    const std::size_t at = header.find("Project-Id-Version:");
    if (at == std::string_view::npos) return {};
    std::string_view value = header.substr(at + 19);
    value = value.substr(0, value.find('\n'));
    while (!value.empty() && value.front() == ' ') value.remove_prefix(1);
    return std::string(value);
}


std::string memory_text(const std::vector<MemoryEntry>& entries)
{
    std::string out;
    add_po_header(out, "The memory of texts: whole-text translations, for runepo and runepatch.", "memory of texts", po_date_now(),
                  {"X-Accelerator-Marker: &", std::string(texts_mark)});
    for (const MemoryEntry& entry : entries) {
        out += "\n";
        if (!entry.first_for.empty()) out.append("# ").append(first_given_for).append(entry.first_for).append("\n");
        if (is_c_format(entry.key.second)) out += "#, c-format\n";
        if (entry.has_context) add_po_string(out, "msgctxt", entry.key.first);
        add_po_string(out, "msgid", entry.key.second);
        add_po_string(out, "msgstr", entry.translation);
    }
    return out;
}

// The text as the translator's scan reads it, when that is one single word.
bool is_one_word(std::string_view text)
{
    const std::string units = utf16_of_utf8(text);
    if (units.empty()) return false;
    std::vector<std::string> words;
    TextTranslator translator;
    translator.answer = [&](std::string_view word) {
        words.emplace_back(word);
        return std::string_view {};
    };
    translate_text(units, translator);
    return words.size() == 1 && words.front() == text;
}

} // namespace

namespace {

// The file checked whole first: a control byte refuses it, nothing changes.
void refuse_control_bytes(const PoCatalog& catalog, const std::string& name)
{
    for (const PoEntry& entry : catalog.entries) {
        if (entry.obsolete || entry.fuzzy || entry.msgstr.empty()) continue;
        if (std::any_of(entry.msgstr.begin(), entry.msgstr.end(), [](char c) {
                const auto byte = static_cast<unsigned char>(c);
                return (byte < 0x20 && c != '\t' && c != '\r' && c != '\n') || byte == 0x7F;
            }))
            throw Failure("line " + std::to_string(entry.msgstr_line) + " of " + name +
                          " has a translation with a control byte (a NUL or a Ctrl-Z, say), which the memory of texts never takes");
    }
}

// The translated entries of the file by text and place, in the order they first come.
struct Given {
    std::map<Key, std::vector<const PoEntry*>> by_key;
    std::vector<Key> order;
    std::size_t untranslated = 0;
};

Given translated_entries(const PoCatalog& catalog)
{
    Given given;
    for (const PoEntry& entry : catalog.entries) {
        if (entry.obsolete) continue;
        if (entry.fuzzy || entry.msgstr.empty()) {
            ++given.untranslated;
            continue;
        }
        const Key key {entry.context.value_or(""), entry.msgid};
        if (!given.by_key.contains(key)) given.order.push_back(key);
        given.by_key[key].push_back(&entry);
    }
    return given;
}

// The memory of texts, held for the merge, and what it remembers.
struct HeldMemory {
    std::string path;
    bool made = false;
    platform::File file;
    std::string old_bytes;
    std::vector<MemoryEntry> entries;
    std::map<Key, std::size_t> at;

    explicit HeldMemory(std::string memory_path) : path(std::move(memory_path)), made(!platform::exists(path))
    {
        file = platform::open_for_writing(path);
        if (platform::kind(file) != platform::FileKind::regular) throw Failure("the memory of texts " + path + " is not a file");
        if (!platform::lock_exclusively(file)) throw Failure(path + " is in use by another run");
        old_bytes = platform::read_whole(file);
        if (old_bytes.empty()) return;
        for (const PoEntry& entry : read_po_catalog(old_bytes, path).entries) {
            if (entry.obsolete || entry.msgstr.empty()) continue;
            std::string first;
            for (const std::string& comment : entry.comments)
                if (comment.starts_with(first_given_for)) first = comment.substr(first_given_for.size());
            const Key key {entry.context.value_or(""), entry.msgid};
            at[key] = entries.size();
            entries.push_back({key, entry.context.has_value(), entry.msgstr, first});
        }
    }
    // The empty memory this merge made, removed when nothing came of it.
    void remove_if_made()
    {
        if (!made || platform::file_length(file) != 0) return;
        file = platform::File();
        platform::remove_quietly(path);
    }
};

struct TextCounts {
    std::size_t added = 0, changed = 0, already = 0, kept = 0, left_out = 0, not_big5 = 0;
};

// One text of the file decided against the memory; its one-word form for the master.
void decide(const Key& key, const std::vector<const PoEntry*>& given, const std::string& program, HeldMemory& memory,
            TextCounts& counts, FilePairs& one_words, MergeResult& result)
{
    const PoEntry& entry = *given.front();
    if (std::any_of(given.begin(), given.end(), [&](const PoEntry* e) { return e->msgstr != entry.msgstr; })) {
        std::string line = "conflict: \"" + escapes_shown(key.second) + "\"" + (key.first.empty() ? "" : " at " + key.first) + " has translations";
        for (const PoEntry* e : given) line += " \"" + escapes_shown(e->msgstr) + "\" (line " + std::to_string(e->msgstr_line) + ")";
        result.conflicts.push_back(line);
        return;
    }
    const std::string where = "line " + std::to_string(entry.msgstr_line) + ": \"" + escapes_shown(entry.msgid) + "\" -> \"" +
                              escapes_shown(entry.msgstr) + "\": the translation ";
    if (const std::string why = unfit(entry); !why.empty()) {
        ++counts.left_out;
        result.warnings.push_back(where + why + ": left out");
        return;
    }
    if (access_marks(entry.msgid) != access_marks(entry.msgstr))
        result.warnings.push_back(where + (access_marks(entry.msgstr) < access_marks(entry.msgid) ? "drops" : "adds") + " an & access key");
    // A translation equal to its text keeps it as it is on purpose: counted apart.
    const bool keeps = entry.msgstr == entry.msgid;
    if (const auto found = memory.at.find(key); found != memory.at.end()) {
        if (memory.entries[found->second].translation == entry.msgstr) {
            ++counts.already;
            return;
        }
        memory.entries[found->second].translation = entry.msgstr;
        ++(keeps ? counts.kept : counts.changed);
    } else {
        memory.at[key] = memory.entries.size();
        memory.entries.push_back({key, entry.context.has_value(), entry.msgstr, program});
        ++(keeps ? counts.kept : counts.added);
    }
    // A text that is one word also answers that word in the master.
    if (key.first.empty() && !keeps && is_one_word(entry.msgid)) {
        const Big5Result big5 = big5_from_utf8(entry.msgstr);
        if (!big5.missing.empty() || !big5.valid_utf8 || big5.bytes.find_first_of("\r\n") != std::string::npos) ++counts.not_big5;
        else one_words.pairs.push_back({entry.msgid, big5.bytes, entry.line, false});
    }
}

// The master after the memory: one-word texts as that word's translation.
void merge_one_words(const FilePairs& one_words, std::size_t not_big5, MergeResult& result)
{
    if (one_words.pairs.empty()) return;
    const MergeResult words = merge_pairs_into_master(one_words, false);
    result.summary.push_back("one-word texts into " + words.master + ": " + std::to_string(words.counts.added) + " added, " +
                             std::to_string(words.counts.changed) + " changed, " + std::to_string(words.counts.already_there) +
                             " already there; " + std::to_string(words.counts.conflicts) + " conflicts" +
                             (not_big5 == 0 ? std::string() : ", " + std::to_string(not_big5) + " not Big5") + " left out");
    result.conflicts.insert(result.conflicts.end(), words.conflicts.begin(), words.conflicts.end());
}

} // namespace

MergeResult merge_texts_into_memory(std::string_view bytes, const std::string& name, bool strict)
{
    MergeResult result;
    const PoCatalog catalog = read_po_catalog(bytes, name);
    const std::string program = program_in(catalog.header);
    refuse_control_bytes(catalog, name);
    const Given given = translated_entries(catalog);

    HeldMemory memory(resolve_name(dictionary_format::memory_file_name));
    TextCounts counts;
    FilePairs one_words {dictionary_format::header(program.empty() ? std::string("TEXTS") : program), {}, 0};
    for (const Key& key : given.order) decide(key, given.by_key.at(key), program, memory, counts, one_words, result);
    result.summary.push_back(std::to_string(counts.added) + " texts added, " + std::to_string(counts.changed) + " changed, " +
                             std::to_string(counts.already) + " already there, " + std::to_string(counts.kept) +
                             " kept as they are; " + std::to_string(result.conflicts.size()) + " conflicts, " +
                             std::to_string(given.untranslated) + " untranslated, " + std::to_string(counts.left_out) + " left out");
    result.master = memory.path;
    result.refused = strict && (!result.conflicts.empty() || !result.warnings.empty());
    if (result.refused || counts.added + counts.changed + counts.kept == 0) {
        memory.remove_if_made();
        if (!result.refused) result.summary.push_back(memory.path + " is unchanged");
        return result;
    }
    stop_if_interrupted();
    if (!memory.old_bytes.empty()) {
        const std::string backup = resolve_name(dictionary_format::memory_backup_name);
        replace_file(backup, memory.old_bytes, memory.file);
        result.summary.push_back("the previous memory of texts is " + backup);
    }
    // Let go before the rename, as Windows replaces no file that is open.
    replace_file(memory.path, memory_text(memory.entries), memory.file, {.before_move = [&] { memory.file.close(); }});
    result.written = true;
    merge_one_words(one_words, counts.not_big5, result);
    return result;
}

} // namespace rune
