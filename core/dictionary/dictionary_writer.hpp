#pragma once
// Writing a dictionary file: opened once, checked on the open file, then a
// header line and pairs of lines, each ending in CR LF.
#include "core/base/aside.hpp"
#include "core/platform/platform.hpp"

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace rune {

// A file the dictionary must never be: the open input or the master.
struct ProtectedFile {
    platform::FileId identity;
    std::string_view what; // "the input file", "the master dictionary"
    std::string name;
};

// Whether a file that is not empty does not begin like every dictionary of
// the tools: someone's other file (an executable named by mistake, say).
bool holds_something_else(const platform::File& file);

// The master DICTION.TXT of the current directory, when there is one.
std::optional<ProtectedFile> existing_master();

// The dictionary file, open for the whole run. Lines are buffered; close()
// writes them out and reports any error. A write that fails leaves the file
// cut back to its last complete pair. On the failure path the destructor
// writes out the complete pairs it holds (a word line whose translation
// never came is cut off) and closes quietly, so the pairs written so far
// stay and nothing else.
class DictionaryWriter {
public:
    // Opens the file (created when missing, not truncated) and decides on
    // the open file: it is none of the protected files, it is empty or a
    // dictionary of these tools, and no other run holds it. Any refusal
    // leaves the file untouched, and so does a writer that is given no line
    // and never starts.
    DictionaryWriter(const std::string& path, std::string_view header, const std::vector<ProtectedFile>& protected_files);
    DictionaryWriter(const DictionaryWriter&) = delete;
    DictionaryWriter& operator=(const DictionaryWriter&) = delete;
    ~DictionaryWriter();

    // Empties the file and writes the header line, so a full disk shows
    // before the first pair. Emptying a large old dictionary takes a while,
    // so it is not done by the constructor: a run starts its scan first.
    // Writing starts the writer too. An old dictionary that holds
    // translated pairs is first kept beside it (WORDS.DIC as WORDS.BAK);
    // the line that says so is returned (once, also when the start was
    // made by a write). A stop that came before leaves the old dictionary
    // as it is.
    std::optional<std::string> start();
    // What start() does to an old dictionary, done on a thread of its own
    // while the run goes on: its pairs are read (and kept beside it when
    // translated) and the file emptied. Pairs written meanwhile are held, a
    // few MiB of them; start(), close() or the first write past them waits
    // for it, and start() then gives its line or its failure. A device or
    // an empty file is started at once.
    void start_aside();
    // Whether a translated pair of the old dictionary is a translator's
    // work rather than what this run writes again.
    using WorkJudge = std::function<bool(std::string_view word, std::string_view translation)>;
    // For a run that learns only later what it writes again (the
    // translator, once its master is indexed): the backup start() made is
    // kept when it holds work by the judge, and the line that says so
    // returned; otherwise it is removed.
    std::optional<std::string> settle_backup(const WorkJudge& is_work);
    // The two lines of a pair at once: every write ends at a pair.
    void write_pair(std::string_view first, std::string_view second);
    // Pairs made with append_pair, with the end of each in pairs.
    void write_pairs(std::string_view pairs, std::span<const std::uint32_t> ends);
    // The bytes of a pair, added to to.
    static void append_pair(std::string& to, std::string_view first, std::string_view second);
    void close();
    const std::string& name() const { return file_.name(); }

private:
    void check_and_begin(const std::string& path, std::string_view header);
    void remove_if_made_empty();
    void write_out();
    void write_out_unless_starting();
    std::optional<std::string> empty_old_dictionary();
    void begin();
    void finish_start();
    std::optional<std::string> keep_translations();
    void check_backup_name(const std::string& backup) const;

    bool created_; // the file was not there before the run
    platform::File file_;
    std::vector<ProtectedFile> protected_files_;
    bool regular_ = false;
    bool started_ = false;
    std::string backup_; // made by start()
    std::string buffer_;
    std::uint64_t written_ = 0;          // bytes in the file before the buffer
    std::uint64_t complete_ = 0;         // bytes in the file up to the last complete pair
    std::uint64_t lines_ = 0;           // lines written after the header
    std::vector<std::size_t> pair_ends_; // in the buffer, after each complete pair
    std::string spare_;                  // the buffer being written out
    std::vector<std::size_t> spare_pair_ends_;
    // start_aside()'s work, until it is waited for; the line it gave.
    std::optional<Aside<std::optional<std::string>>> starting_;
    std::optional<std::string> start_note_;
    bool start_failed_ = false; // the old dictionary stays as it was
};

} // namespace rune
