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

MergeResult merge_texts_into_memory(std::string_view bytes, const std::string& name, bool strict)
{
    MergeResult result;
    const PoCatalog catalog = read_po_catalog(bytes, name);
    const std::string program = program_in(catalog.header);
    // The file checked whole first: a control byte refuses it, nothing changes.
    for (const PoEntry& entry : catalog.entries) {
        if (entry.obsolete || entry.fuzzy || entry.msgstr.empty()) continue;
        if (std::any_of(entry.msgstr.begin(), entry.msgstr.end(), [](char c) {
                const auto byte = static_cast<unsigned char>(c);
                return (byte < 0x20 && c != '\t' && c != '\r' && c != '\n') || byte == 0x7F;
            }))
            throw Failure("line " + std::to_string(entry.msgstr_line) + " of " + name +
                          " has a translation with a control byte (a NUL or a Ctrl-Z, say), which the memory of texts never takes");
    }
    // One translation per text and place; two in the file are a conflict.
    std::map<Key, std::vector<const PoEntry*>> given;
    std::vector<Key> order;
    std::size_t untranslated = 0, left_out = 0;
    for (const PoEntry& entry : catalog.entries) {
        if (entry.obsolete) continue;
        if (entry.fuzzy || entry.msgstr.empty()) {
            ++untranslated;
            continue;
        }
        const Key key {entry.context.value_or(""), entry.msgid};
        if (!given.contains(key)) order.push_back(key);
        given[key].push_back(&entry);
    }

    const std::string memory_path = resolve_name(dictionary_format::memory_file_name);
    const bool made = !platform::exists(memory_path);
    platform::File memory_file = platform::open_for_writing(memory_path);
    if (platform::kind(memory_file) != platform::FileKind::regular) throw Failure("the memory of texts " + memory_path + " is not a file");
    if (!platform::lock_exclusively(memory_file)) throw Failure(memory_path + " is in use by another run");
    const auto remove_if_made = [&] {
        if (made && platform::file_length(memory_file) == 0) {
            memory_file = platform::File();
            platform::remove_quietly(memory_path);
        }
    };
    std::vector<MemoryEntry> entries;
    std::map<Key, std::size_t> at;
    const std::string old_bytes = platform::read_whole(memory_file);
    if (!old_bytes.empty()) {
        const PoCatalog old = read_po_catalog(old_bytes, memory_path);
        for (const PoEntry& entry : old.entries) {
            if (entry.obsolete || entry.msgstr.empty()) continue;
            std::string first;
            for (const std::string& comment : entry.comments)
                if (comment.starts_with(first_given_for)) first = comment.substr(first_given_for.size());
            const Key key {entry.context.value_or(""), entry.msgid};
            at[key] = entries.size();
            entries.push_back({key, entry.context.has_value(), entry.msgstr, first});
        }
    }

    std::size_t added = 0, changed = 0, already = 0, kept = 0;
    FilePairs one_words {dictionary_format::header(program.empty() ? std::string("TEXTS") : program), {}, 0};
    std::size_t not_big5 = 0;
    for (const Key& key : order) {
        const std::vector<const PoEntry*>& entries_of = given[key];
        const PoEntry& entry = *entries_of.front();
        if (std::any_of(entries_of.begin(), entries_of.end(), [&](const PoEntry* e) { return e->msgstr != entry.msgstr; })) {
            std::string line = "conflict: \"" + escapes_shown(key.second) + "\"" + (key.first.empty() ? "" : " at " + key.first) + " has translations";
            for (const PoEntry* e : entries_of) line += " \"" + escapes_shown(e->msgstr) + "\" (line " + std::to_string(e->msgstr_line) + ")";
            result.conflicts.push_back(line);
            continue;
        }
        if (const std::string why = unfit(entry); !why.empty()) {
            ++left_out;
            result.warnings.push_back("line " + std::to_string(entry.msgstr_line) + ": \"" + escapes_shown(entry.msgid) + "\" -> \"" +
                                      escapes_shown(entry.msgstr) + "\": the translation " + why + ": left out");
            continue;
        }
        if (access_marks(entry.msgid) != access_marks(entry.msgstr))
            result.warnings.push_back("line " + std::to_string(entry.msgstr_line) + ": \"" + escapes_shown(entry.msgid) + "\" -> \"" +
                                      escapes_shown(entry.msgstr) + "\": the translation " +
                                      (access_marks(entry.msgstr) < access_marks(entry.msgid) ? "drops" : "adds") + " an & access key");
        // A translation equal to its text keeps it as it is on purpose: counted apart.
        const bool keeps = entry.msgstr == entry.msgid;
        if (const auto found = at.find(key); found != at.end()) {
            if (entries[found->second].translation == entry.msgstr) {
                ++already;
                continue;
            }
            entries[found->second].translation = entry.msgstr;
            ++(keeps ? kept : changed);
        } else {
            at[key] = entries.size();
            entries.push_back({key, entry.context.has_value(), entry.msgstr, program});
            ++(keeps ? kept : added);
        }
        // A text that is one word also answers that word in the master.
        if (key.first.empty() && entry.msgstr != entry.msgid && is_one_word(entry.msgid)) {
            const Big5Result big5 = big5_from_utf8(entry.msgstr);
            if (!big5.missing.empty() || !big5.valid_utf8 || big5.bytes.find_first_of("\r\n") != std::string::npos) ++not_big5;
            else one_words.pairs.push_back({entry.msgid, big5.bytes, entry.line, false});
        }
    }
    result.summary.push_back(std::to_string(added) + " texts added, " + std::to_string(changed) + " changed, " +
                             std::to_string(already) + " already there, " + std::to_string(kept) + " kept as they are; " +
                             std::to_string(result.conflicts.size()) + " conflicts, " + std::to_string(untranslated) +
                             " untranslated, " + std::to_string(left_out) + " left out");
    result.master = memory_path;
    result.refused = strict && (!result.conflicts.empty() || !result.warnings.empty());
    if (result.refused || added + changed + kept == 0) {
        remove_if_made();
        if (!result.refused) result.summary.push_back(memory_path + " is unchanged");
        return result;
    }
    stop_if_interrupted();
    if (!old_bytes.empty()) {
        const std::string backup = resolve_name(dictionary_format::memory_backup_name);
        replace_file(backup, old_bytes, memory_file);
        result.summary.push_back("the previous memory of texts is " + backup);
    }
    // Let go before the rename, as Windows replaces no file that is open.
    replace_file(memory_path, memory_text(entries), memory_file, {.before_move = [&] { memory_file.close(); }});
    result.written = true;
    // Then the master: one-word texts as that word's translation.
    if (!one_words.pairs.empty()) {
        MergeResult words = merge_pairs_into_master(one_words, false);
        result.summary.push_back("one-word texts into " + words.master + ": " + std::to_string(words.counts.added) + " added, " +
                                 std::to_string(words.counts.changed) + " changed, " + std::to_string(words.counts.already_there) +
                                 " already there; " + std::to_string(words.counts.conflicts) + " conflicts" +
                                 (not_big5 == 0 ? std::string() : ", " + std::to_string(not_big5) + " not Big5") + " left out");
        result.conflicts.insert(result.conflicts.end(), words.conflicts.begin(), words.conflicts.end());
    }
    return result;
}

} // namespace rune
