// The merge as it meets the file system: the file to merge read and checked
// whole, the master locked for the whole merge, its new form written aside
// and moved into place with one rename, the previous one kept.
#include "merger/master_stream.hpp"
#include "merger/merge.hpp"

#include "core/base/aside.hpp"
#include "core/base/failure.hpp"
#include "core/dictionary/dictionary_format.hpp"
#include "core/dictionary/dictionary_reader.hpp"
#include "core/dictionary/dictionary_writer.hpp"
#include "core/dictionary/file_aside.hpp"
#include "core/platform/interrupt.hpp"
#include "core/platform/name_resolution.hpp"
#include "core/platform/platform.hpp"
#include "core/platform/whole_file.hpp"
#include "core/po/po_reader.hpp"
#include "core/po/translations_kind.hpp"
#include "core/scan/threaded_scan.hpp"

#include <algorithm>

namespace rune {

namespace {


// The folder part of a path, with its separator ("" for the current one).
std::string folder_of(const std::string& path)
{
    const std::size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// The master this merge holds: the file the name leads to, locked, and
// whether the merge made it (there was none).
struct HeldMaster {
    platform::File file;
    std::string path;
    bool made = false;
    platform::FileId identity {};
    // The empty master this merge made, removed when nothing came of it.
    void remove_if_made() const
    {
        if (made && platform::identity_of(path) == identity) platform::remove_quietly(path);
    }
};

HeldMaster hold_master(const std::string& path)
{
    for (int attempt = 0; attempt < 10; ++attempt) {
        HeldMaster master {platform::File(), path, !platform::exists(path)};
        // With no master yet, an empty one is made to hold the name: two
        // first merges at once must not both think the folder theirs.
        master.file = master.made ? platform::open_for_writing(path) : platform::open_for_reading(path);
        if (platform::kind(master.file) != platform::FileKind::regular)
            throw Failure("the master dictionary " + path + " is not a file");
        if (!platform::lock_exclusively(master.file)) throw Failure(path + " is in use by another run");
        // Replaced by a merge that ended while it was opened: take the new one.
        master.identity = platform::identity(master.file);
        if (platform::identity_of(path) == master.identity) return master;
    }
    throw Failure(path + " keeps being replaced: is another program writing it?");
}

// A file of the tools' own, or none, may be replaced; anything else is someone's.
void refuse_unless_dictionary(const std::string& path)
{
    if (!platform::exists(path)) return;
    platform::File file = platform::open_for_reading(path);
    if (platform::kind(file) != platform::FileKind::regular) throw Failure("refusing to replace " + path + ": it is not a file");
    if (holds_something_else(file))
        throw Failure("refusing to replace " + path + ": it is not a dictionary file (it does not begin with \"" +
                      dictionary_format::header_start() + "\")");
}

// Files an earlier merge left when it was ended before its last rename.
void remove_stale(const std::string& master_path, const std::string& backup_path, std::vector<std::string>& notes)
{
    const std::string folder = folder_of(master_path);
    for (const std::string& name : platform::list_directory(folder)) {
        const std::string path = folder + name;
        if (!path.starts_with(master_path + std::string(temporary_mark)) &&
            !path.starts_with(backup_path + std::string(temporary_mark)))
            continue;
        platform::remove_quietly(path);
        notes.push_back("removed " + path + ", left by a merge that did not finish");
    }
}

// A second name for the master under the backup's temporary name: a hard
// link where the file system has them (nothing to copy), else a copy.
std::string keep_aside(const HeldMaster& master, const std::string& prefix)
{
    std::string name = platform::create_temporary(prefix).name();
    platform::remove_quietly(name);
    if (platform::hard_link(master.path, name)) return name;
    return copy_aside(prefix, master.file);
}

// Copies the old master from `at` into the new file (where there is one),
// up to where a reader stops (the first Ctrl-Z) when up_to_mark, else to
// its end; returns where the copy stopped.
std::uint64_t copy_master(const platform::File& old, std::uint64_t at, const platform::File* to, bool up_to_mark)
{
    std::string piece(std::size_t {1} << 20, '\0');
    for (;;) {
        const std::size_t got = platform::read_at(old, at, piece.data(), piece.size());
        if (got == 0) return at;
        const std::string_view bytes(piece.data(), got);
        if (const std::size_t mark = up_to_mark ? bytes.find(dictionary_format::end_of_file_mark) : std::string_view::npos;
            mark != std::string_view::npos) {
            if (to) platform::write_all(*to, bytes.data(), mark);
            return at + mark;
        }
        if (to) platform::write_all(*to, bytes.data(), bytes.size());
        at += got;
    }
}

// The old master copied into the new file up to where a reader stops;
// returns where that is. Where the file system can share the old file's
// blocks with the new one, nothing is copied, and the old file is only
// read for its first Ctrl-Z.
std::uint64_t copy_up_to_mark(const platform::File& old, const platform::File& to)
{
    if (!platform::share_content(old, to)) return copy_master(old, 0, &to, true);
    // The new file shares all of the old one's blocks: only the part after
    // a Ctrl-Z, which goes after the insert, is cut off.
    const std::uint64_t shared = platform::file_length(to);
    const std::uint64_t stopped = std::min(copy_master(old, 0, nullptr, true), shared);
    if (stopped < shared) platform::truncate(to, stopped);
    return stopped;
}

// The merge decided nothing to write: the new file goes (a Failure, so the
// file written aside is removed), the master stays as it is.
struct NothingToWrite : Failure {
    NothingToWrite() : Failure("nothing to write") {}
};

// The backup made and the master let go, the last step before the new
// master takes the name.
void before_the_new_master(HeldMaster& master, MergeResult& result)
{
    stop_if_interrupted();
    result.backup = master.made ? std::string() : resolve_name(folder_of(master.path) + std::string(dictionary_format::master_backup_name));
    // A backup that is another name of the master (a hard link) already
    // is the previous master once the new one takes the name.
    if (!master.made && platform::identity_of(result.backup) != platform::identity(master.file)) {
        const std::string backup_temporary = keep_aside(master, result.backup + std::string(temporary_mark));
        try {
            stop_if_interrupted();
        } catch (const Failure&) {
            platform::remove_quietly(backup_temporary);
            throw;
        }
        move_into_place(backup_temporary, result.backup);
    }
    // The last moment a stop keeps the old master. The master is let go
    // first, as Windows replaces no file that is open; a merge that
    // takes it meanwhile finds it replaced before its own rename.
    stop_if_interrupted();
    if (platform::identity_of(master.path) != platform::identity(master.file))
        throw Failure(master.path + " was replaced by another merge meanwhile: nothing merged; run runemerge again");
    master.file.close();
}

} // namespace

MergeResult merge_into_master(const std::string& typed_dictionary_name, bool strict)
{
    MergeResult result;
    const std::string dictionary_path = resolve_name(typed_dictionary_name, NewName::as_typed);
    platform::File dictionary_file = platform::open_regular_file(dictionary_path, "dictionary");

    result.master = resolve_name(dictionary_format::master_file_name);
    // A master that is a symbolic link stays one: the file it leads to is replaced.
    const std::string master_path = platform::link_target(result.master);
    if (platform::identity_of(master_path) == platform::identity(dictionary_file))
        throw Failure(dictionary_path + " is the master dictionary itself: name the dictionary to fold into it");
    if (!platform::lock_exclusively(dictionary_file))
        throw Failure("refusing to merge " + dictionary_path + ": in use by another run");
    // A PO file is told by its content; anything else is read as a dictionary file, which says what it is not.
    const std::string bytes = platform::read_whole(dictionary_file);
    const TranslationsKind kind = translations_kind(bytes);
    if (kind == TranslationsKind::po_of_texts) return merge_texts_into_memory(bytes, dictionary_path, strict);
    if (kind == TranslationsKind::po) return merge_pairs_into_master(read_po_input(bytes, dictionary_path), strict, std::move(result));
    // A dictionary's pairs where they lie in its bytes.
    const DictionaryPairs pairs(bytes, dictionary_path);
    return merge_pairs_into_master(pairs, pairs.header(), strict, std::move(result));
}

MergeResult merge_pairs_into_master(const FilePairs& input, bool strict, MergeResult result)
{
    return merge_pairs_into_master(FilePairList(input), input.header, strict, std::move(result));
}

MergeResult merge_pairs_into_master(const PairList& input, std::string_view header, bool strict, MergeResult result)
{
    result.master = resolve_name(dictionary_format::master_file_name);
    const std::string master_path = platform::link_target(result.master);
    const std::string backup_path = resolve_name(folder_of(master_path) + std::string(dictionary_format::master_backup_name));
    HeldMaster master = hold_master(master_path);
    try {
        remove_stale(master_path, backup_path, result.notes);
        if (!master.made) refuse_unless_dictionary(backup_path);
        // The new master is written aside while it is decided what goes into
        // it: the old one copied on a thread of its own meanwhile, up to
        // where a reader stops, then the insert and the rest. The master is
        // read once, in pieces (parts of a large one by several threads at
        // once), as runemap reads it, for the answers the merge asks about
        // and its last lines.
        try {
            replace_written(master.path, master.file, [&](const platform::File& to) {
                // The old master copied on a thread of its own, and the
                // file's words grouped on another, while the master is read.
                Aside<std::uint64_t> copy([&] { return copy_up_to_mark(master.file, to); });
                Aside<MergeGroups> groups([&input] { return MergeGroups(input); });
                const MasterStream stream(master.file, platform::file_length(master.file), words_asked(input),
                                          scan_threads_for_this_machine().count);
                const MergePlan plan = plan_merge(groups.result(), [&](std::string_view word) { return stream.lookup(word); });
                result.counts = plan.counts;
                result.conflicts = plan.conflicts;
                result.warnings = plan.warnings;
                result.refused = strict && (!plan.conflicts.empty() || !plan.warnings.empty());
                const std::uint64_t stopped = copy.result();
                if (plan.pairs.empty() || result.refused) throw NothingToWrite();
                stop_if_interrupted();
                // The last line's earlier answer, where the insert asks for it:
                // the master read again for that one word.
                std::string earlier;
                const MasterLookup earlier_answer = [&](std::string_view word) -> std::string_view {
                    DictionaryReader again(master.file, 0, UINT64_MAX);
                    earlier = std::string(MasterStream(again, {word}).lookup(word));
                    return earlier;
                };
                const std::string insert = master_insert(stream.tail(), earlier_answer, header, plan);
                platform::write_all(to, insert.data(), insert.size());
                copy_master(master.file, stopped, &to, false);
            }, {.before_move = [&] { before_the_new_master(master, result); }});
            result.written = true;
        } catch (const NothingToWrite&) {
        }
    } catch (...) {
        master.remove_if_made();
        throw;
    }
    if (!result.written) master.remove_if_made();
    return result;
}

} // namespace rune
