#pragma once
// The master dictionary DICTION.TXT in the current directory: the check at
// the start of a translator run, and the lookup of every word.
#include "core/dictionary/master_index.hpp"
#include "core/platform/platform.hpp"

#include <atomic>
#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace rune {

class MasterDictionary {
public:
    // Makes sure the file is there, a file and not empty; otherwise the
    // failure end. Notes what would keep its translations from working.
    // Then reads and indexes it on a thread of its own while the run goes
    // on (at the first lookup when no thread can be started).
    static MasterDictionary check();
    MasterDictionary(MasterDictionary&&) = default;
    ~MasterDictionary();

    const std::string& path() const { return path_; }
    // Its size in bytes at the check.
    std::uint64_t size() const { return size_; }
    platform::FileId identity() const { return identity_; }
    // Warnings about the master's encoding and line ends, one line each.
    const std::vector<std::string>& warnings() const { return warnings_; }
    // Lines after the header: the index's, or, when the master could not
    // be indexed, counted now.
    std::size_t lines();
    // Waits for the index; a Failure when the master could not be read.
    std::string_view lookup(std::string_view word);
    // The lookup done ahead, on any thread: a note (never 0) of where the
    // word's translation is, or 0 while the index is not there.
    // ready_for_notes() tells when waiting for the index is over.
    std::uint64_t note(std::string_view word) const
    {
        return indexed() ? std::uint64_t {build_->index->find(word)} + 1 : 0;
    }
    bool ready_for_notes() const { return !build_->threaded || build_->done.load(std::memory_order_acquire); }
    // Starts fetching what note(word) will read, on any thread (see MasterIndex::fetch).
    void fetch_for_note(std::string_view word, bool slot_only) const
    {
        if (indexed()) build_->index->fetch(word, slot_only);
    }
    // The translation of a word from its note, or looked up now when it has none.
    std::string_view translation(std::string_view word, std::uint64_t note)
    {
        return note == 0 ? lookup(word) : build_->index->line_at(static_cast<std::uint32_t>(note - 1));
    }

private:
    // The index being made; on the heap, so the thread's place for it stays
    // where it is when the dictionary moves.
    struct Build {
        std::thread thread;
        std::atomic<bool> cancelled {false};
        bool threaded = false;          // read on a thread of its own
        std::atomic<bool> done {false}; // index or failure set
        std::optional<MasterIndex> index;
        std::exception_ptr failure;
    };

    MasterDictionary(std::string path, platform::FileId identity) : path_(std::move(path)), identity_(identity) {}
    const MasterIndex& index();
    bool indexed() const { return build_->done.load(std::memory_order_acquire) && build_->index; }
    static void read_and_index(const std::string& path, Build& build);

    std::string path_;
    platform::FileId identity_;
    std::uint64_t size_ = 0;
    std::vector<std::string> warnings_;
    std::unique_ptr<Build> build_;
};

} // namespace rune
