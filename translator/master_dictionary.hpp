#pragma once
// The master dictionary DICTION.TXT in the current directory: the check at
// the start of a translator run, and the lookup of every word.
#include "core/master_index.hpp"
#include "core/platform.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace rune {

class MasterDictionary {
public:
    // Makes sure the file is there, a file and not empty; otherwise the
    // failure end. Notes what would keep its translations from working.
    static MasterDictionary check();

    const std::string& path() const { return path_; }
    platform::FileId identity() const { return identity_; }
    // Warnings about the master's encoding and line ends, one line each.
    const std::vector<std::string>& warnings() const { return warnings_; }
    // Lines after the header: the index's when a word was looked up, else
    // counted now (a run that found no word).
    std::size_t lines() const;
    // Reads and indexes the master on the first call.
    std::string_view lookup(std::string_view word);

private:
    MasterDictionary(std::string path, platform::FileId identity) : path_(std::move(path)), identity_(identity) {}

    std::string path_;
    platform::FileId identity_;
    std::vector<std::string> warnings_;
    std::optional<MasterIndex> index_; // read at the first lookup
};

} // namespace rune
