#pragma once
// The master dictionary DICTION.TXT in the current directory: the check at
// the start of a translator run, and the lookup of every word.
#include "core/master_index.hpp"
#include "core/platform.hpp"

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
    platform::FileId identity() const { return identity_; }
    // Warnings about the master's encoding and line ends, one line each.
    const std::vector<std::string>& warnings() const { return warnings_; }
    // Lines after the header: the index's, or, when the master could not
    // be indexed, counted now.
    std::size_t lines();
    // Waits for the index; a Failure when the master could not be read.
    std::string_view lookup(std::string_view word);
    // Starts fetching what looking the word up will read, once the index is there.
    void prefetch(std::string_view word) const
    {
        if (build_ && build_->done.load(std::memory_order_acquire) && build_->index) build_->index->prefetch(word);
    }

private:
    // The index being made; on the heap, so the thread's place for it stays
    // where it is when the dictionary moves.
    struct Build {
        std::thread thread;
        std::atomic<bool> cancelled {false};
        std::atomic<bool> done {false}; // index or failure set
        std::optional<MasterIndex> index;
        std::exception_ptr failure;
    };

    MasterDictionary(std::string path, platform::FileId identity) : path_(std::move(path)), identity_(identity) {}
    const MasterIndex& index();
    static void read_and_index(const std::string& path, Build& build);

    std::string path_;
    platform::FileId identity_;
    std::vector<std::string> warnings_;
    std::unique_ptr<Build> build_;
};

} // namespace rune
