// runepo as it meets the file system: the dictionary read and checked,
// the PO file written aside and moved into place.
#include "exporter/po_export.hpp"

#include "core/base/cp950.hpp"
#include "core/base/failure.hpp"
#include "core/dictionary/backup_name.hpp"
#include "core/dictionary/big5_text.hpp"
#include "core/dictionary/dictionary_reader.hpp"
#include "core/dictionary/dictionary_writer.hpp"
#include "core/dictionary/file_aside.hpp"
#include "core/dictionary/master_index.hpp"
#include "core/dictionary/replaceable_name.hpp"
#include "core/dictionary/word_groups.hpp"
#include "core/platform/name_resolution.hpp"
#include "core/platform/platform.hpp"
#include "core/platform/whole_file.hpp"
#include "core/po/po_catalog.hpp"
#include "core/po/po_reader.hpp"
#include "core/po/po_writer.hpp"
#include "core/po/text_memory.hpp"
#include "core/resources/pe_image.hpp"
#include "core/resources/program_texts.hpp"
#include "core/resources/text_translation.hpp"
#include "core/run/helper_main.hpp"
#include "exporter/texts_po.hpp"

#include <algorithm>
#include <functional>
#include <optional>

namespace rune {

namespace {

std::string base_name(const std::string& path)
{
    // Both separators count, so DATA\WORDS.DIC gives WORDS.DIC. A path that ends in a separator
    // gives an empty name.
    const std::size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The dictionary's name with the extension .PO (.po after a lower-case one).
std::string default_po_name(const std::string& path)
{
    const std::size_t slash = path.find_last_of("/\\");
    const std::size_t dot = path.rfind('.');
    // A dot before the last separator belongs to a directory: out.d/words has no extension and
    // becomes out.d/words.PO.
    const bool has_extension = dot != std::string::npos && (slash == std::string::npos || dot > slash);
    if (!has_extension) return path + ".PO";
    const std::string extension = path.substr(dot + 1);
    // Lower case needs a small letter and no capital: words.dic gives words.po, while words.Dic
    // and words.1 give words.PO.
    const bool lower = std::none_of(extension.begin(), extension.end(), [](char c) { return c >= 'A' && c <= 'Z'; }) &&
                       std::any_of(extension.begin(), extension.end(), [](char c) { return c >= 'a' && c <= 'z'; });
    return path.substr(0, dot) + (lower ? ".po" : ".PO");
}


// Now, as a PO header gives it.

// What reading the new PO file back gives as a word's translation: the
// translation of an entry that has one and is not fuzzy.
using Carried = std::function<std::optional<std::string>(std::string_view word)>;

Carried carried_by(const WordGroups& words)
{
    return [&words](std::string_view word) -> std::optional<std::string> {
        const WordGroup group = words.group_of(word);
        if (group.phrase || group.translations.size() != 1) return std::nullopt;
        const std::optional<std::string> utf8 = cp950::to_utf8(group.translations.front().text);
        if (!utf8 || utf8->empty()) return std::nullopt;
        return big5_from_utf8(*utf8).bytes;
    };
}

// Translations of the PO file now under the name that the new one does not
// carry (the same word with the same translation); all of them counted as
// such when it cannot be read as a PO file of words.
std::size_t translations_lost(const std::string& old_bytes, const Carried& carried, const std::string& path)
{
    FilePairs old;
    try {
        old = read_po_input(old_bytes, path);
    } catch (const Failure&) {
        return 1;
    }
    return static_cast<std::size_t>(std::count_if(old.pairs.begin(), old.pairs.end(), [&](const InputPair& pair) {
        if (pair.translation.empty()) return false;
        const std::optional<std::string> now = carried ? carried(pair.word) : std::nullopt;
        return !now || *now != pair.translation;
    }));
}

// The PO file's name: not the dictionary (or program), not a master's
// file; an existing file there must be a PO file.
void check_po_name(const std::string& path, const platform::File& dictionary)
{
    refuse_unless_replaceable(path, {{platform::identity(dictionary), "the dictionary itself"}}, 4096, looks_like_po, "it is not a PO file");
}

// The PO file's backup: its name with .bak (.BAK after an upper-case
// extension), never its dictionary's backup name.
std::string po_backup_name(const std::string& po_path)
{
    const std::size_t slash = po_path.find_last_of("/\\");
    const std::string base = slash == std::string::npos ? po_path : po_path.substr(slash + 1);
    const bool upper = std::any_of(base.begin(), base.end(), [](char c) { return c >= 'A' && c <= 'Z'; }) &&
                       std::none_of(base.begin(), base.end(), [](char c) { return c >= 'a' && c <= 'z'; });
    return po_path + (upper ? ".BAK" : ".bak");
}

// Keeps the PO file under the name before it is replaced, when it holds
// translations the new one does not carry; the line that says so.
std::optional<std::string> keep_old_po(const std::string& po_path, const WordGroups& words)
{
    if (!platform::exists(po_path)) return std::nullopt;
    const platform::File old = platform::open_for_reading(po_path);
    if (platform::kind(old) != platform::FileKind::regular) return std::nullopt;
    const std::size_t lost = translations_lost(platform::read_whole(old), carried_by(words), po_path);
    if (lost == 0) return std::nullopt;
    const std::string backup = backup_name_for(po_backup_name(po_path), [&](const std::string& path) {
        const platform::File file = platform::open_for_reading(path);
        if (platform::kind(file) != platform::FileKind::regular) throw Failure("refusing to write " + path + ": it is not a file");
        const std::string bytes = platform::read_whole(file);
        if (!looks_like_po(bytes)) throw Failure("refusing to write " + path + ": it is not a PO file");
        return translations_lost(bytes, {}, path) != 0;
    }, NewName::as_typed);
    replace_with_copy(backup, old);
    return po_path + " held " + std::to_string(lost) + " translations that the new file does not carry; the previous file is " + backup;
}


// The word-by-word suggestion from the master, where every word of the
// text has a translation there.
Suggest suggestion_from(const MasterIndex* master)
{
    if (master == nullptr) return {};
    return [master](std::string_view text) -> std::optional<std::string> {
        TextTranslator translator;
        translator.answer = [&](std::string_view word) { return master->lookup(word); };
        const std::optional<std::string> translated = translate_text(text, translator);
        if (!translated || translator.unanswered != 0 || !translator.warnings.empty()) return std::nullopt;
        return utf8_of_utf16(*translated);
    };
}

// A PO file of texts read before it is replaced; a PO file of words there is another kind of file.
std::optional<PoCatalog> earlier_texts(const std::string& po_path)
{
    if (!platform::exists(po_path)) return std::nullopt;
    const platform::File existing = platform::open_for_reading(po_path);
    PoCatalog earlier = read_po_catalog(platform::read_whole(existing), po_path);
    if (!earlier.entries.empty() && !is_po_of_texts(earlier.header))
        throw Failure("refusing to write " + po_path + ": it is a PO file of words, not of a program's texts");
    return earlier;
}

// An earlier file with translations is kept first, whatever is carried.
std::optional<std::string> keep_earlier_texts(const std::string& po_path, const std::optional<PoCatalog>& earlier)
{
    if (!earlier || std::none_of(earlier->entries.begin(), earlier->entries.end(), [](const PoEntry& e) { return !e.msgstr.empty(); }))
        return std::nullopt;
    const std::string backup = backup_name_for(po_backup_name(po_path), [](const std::string& path) {
        const platform::File file = platform::open_for_reading(path);
        if (platform::kind(file) != platform::FileKind::regular) throw Failure("refusing to write " + path + ": it is not a file");
        return true;
    }, NewName::as_typed);
    replace_with_copy(backup, platform::open_for_reading(po_path));
    return "the previous " + po_path + " is kept as " + backup;
}

std::string texts_summary(const TextsPoCounts& counts, const std::string& po_path)
{
    std::string summary = std::to_string(counts.texts) + " texts in " + po_path + ": " + std::to_string(counts.from_memory) +
                          " from the memory, " + std::to_string(counts.suggested) + " suggested, " +
                          std::to_string(counts.empty) + " empty";
    if (counts.carried != 0) summary += ", " + std::to_string(counts.carried) + " carried from the earlier file";
    if (counts.obsolete != 0) summary += "; " + std::to_string(counts.obsolete) + " no longer in the program, kept as obsolete";
    if (counts.left_out != 0) summary += "; " + std::to_string(counts.left_out) + " texts PO cannot hold left out";
    return summary;
}

// runepo of a program: its texts.
HelperRun run_texts_export(const HelperOptions& options, const std::string& program_path, const platform::File& program,
                           const std::string& bytes)
{
    const std::vector<std::string>& names = options.names;
    ResourceDirectory tree;
    try {
        const PeImage image = read_pe_image(bytes);
        tree = read_resource_tree(image, bytes);
    } catch (const Failure& failure) {
        throw Failure("cannot read the texts of " + program_path + ": " + failure.what());
    }
    const std::string po_path = resolve_name(names.size() > 1 ? names[1] : with_extension(names[0], ".po"), NewName::as_typed);
    refuse_device_name(po_path);
    check_po_name(po_path, program);
    const std::optional<PoCatalog> earlier = earlier_texts(po_path);
    std::vector<std::string> lines;
    const std::string program_name = program_of(program_path);
    const std::vector<ProgramText> texts = program_texts(tree, program_name, lines);
    const TextMemory memory = TextMemory::load();
    std::string master_bytes;
    std::optional<MasterIndex> master;
    if (const auto found = existing_master()) {
        master_bytes = platform::read_whole(platform::open_regular_file(found->name, "master dictionary"));
        DictionaryReader reader(master_bytes, found->name);
        master.emplace(reader, master_bytes.size());
    }
    const TextsPo po = export_texts_po(texts, program_name, po_date_now(),
                                       {&memory, suggestion_from(master ? &*master : nullptr), earlier ? &*earlier : nullptr});
    if (const auto kept = keep_earlier_texts(po_path, earlier)) lines.push_back(*kept);
    replace_file(po_path, po.text, program, {.may_replace = [&](const std::string& path) { check_po_name(path, program); }});
    lines.push_back(texts_summary(po.counts, po_path));
    return {std::move(lines)};
}

} // namespace

HelperRun run_po_export(const HelperOptions& options)
{
    const std::vector<std::string>& names = options.names;
    const std::string dictionary_path = resolve_name(names[0], NewName::as_typed);
    platform::File dictionary = platform::open_regular_file(dictionary_path, "dictionary");
    // A program is told by its content, as runepatch tells one.
    char start[2] = {};
    if (platform::read_at(dictionary, 0, start, 2) == 2 && std::string_view(start, 2) == "MZ")
        return run_texts_export(options, dictionary_path, dictionary, platform::read_whole(dictionary));
    // The PO file's name is judged before the dictionary is read: that takes
    // seconds for a dictionary of millions of lines.
    const std::string po_path = resolve_name(names.size() > 1 ? names[1] : default_po_name(dictionary_path), NewName::as_typed);
    refuse_device_name(po_path);
    check_po_name(po_path, dictionary);
    const std::string bytes = platform::read_whole(dictionary);
    DictionaryPairs pairs(bytes, dictionary_path);
    // In the master a word answered by itself was kept as it is on purpose.
    if (const auto master = existing_master(); master && master->identity == platform::identity(dictionary)) pairs.keep_own_words();
    const WordGroups words(pairs);
    // Written aside in pieces; only once it is whole is the old file looked
    // at, kept and replaced, or a strict run refused, leaving nothing.
    struct RefusedByStrict {};
    PoWritten po;
    std::optional<std::string> kept;
    try {
        replace_written(po_path, dictionary, [&](const platform::File& file) {
            po = write_po(words, pairs.header(), base_name(dictionary_path), po_date_now(),
                          [&](std::string_view piece) { platform::write_all(file, piece.data(), piece.size()); });
        }, {.may_replace = [&](const std::string& path) { check_po_name(path, dictionary); }, .before_move = [&] {
            // A word translated two ways is the merge's conflict.
            if (options.strict && (po.counts.fuzzy != 0 || !po.warnings.empty())) throw RefusedByStrict {};
            kept = keep_old_po(po_path, words);
        }});
    } catch (const RefusedByStrict&) {
        std::vector<std::string> lines;
        add_some(po.warnings, "warnings", lines);
        return refused_by_strict(std::move(lines), po.counts.fuzzy, po.warnings.size(), po_path + " is not written");
    }
    const PoCounts& counts = po.counts;
    std::vector<std::string> lines;
    add_some(po.warnings, "warnings", lines);
    if (kept) lines.insert(lines.begin(), *kept);
    lines.push_back(std::to_string(counts.entries) + " entries in " + po_path + ": " + std::to_string(counts.translated) +
            " translated, " + std::to_string(counts.fuzzy) + " fuzzy, " + std::to_string(counts.empty) + " empty; " +
            std::to_string(counts.phrases) + " phrases left out");
    return {std::move(lines)};
}

} // namespace rune
