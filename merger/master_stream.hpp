#pragma once
// The master read once, line by line as the lookup reads it, holding only
// the answers of the words a merge asks about and its last lines: a master
// of any size is merged in little memory.
#include "core/dictionary/dictionary_reader.hpp"
#include "core/platform/platform.hpp"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace rune {

// The master's last lines as the lookup reads them, which decide how the
// merged pairs are placed after them.
struct MasterTail {
    bool empty = true;             // no line at all (the master's first merge)
    bool last_line_ended = false;  // the last line has its line end
    std::size_t lines = 0;         // the header's included
    std::string last, before_last;
    bool last_waits = false;           // the last line matched a word and waits for its translation
    bool before_last_answered = false; // the line before it matched a word, whose translation is the last line
};

class MasterStream {
public:
    // Reads the reader to its end; words: those whose answers are asked for
    // (views, whose bytes must outlive the stream).
    MasterStream(DictionaryReader& reader, const std::vector<std::string_view>& words);
    // The same for an open master of about that size, read in parts by up
    // to `threads` threads at once (parts of at least smallest_part bytes).
    MasterStream(const platform::File& file, std::uint64_t size, const std::vector<std::string_view>& words, unsigned threads,
                 std::uint64_t smallest_part = std::uint64_t {1} << 20);

    // The word's answer, as MasterIndex::lookup gives it; empty for a word
    // that was not asked for.
    std::string_view lookup(std::string_view word) const;
    const MasterTail& tail() const { return tail_; }

private:
    struct Part;
    void ask_for(const std::vector<std::string_view>& words);
    // The word a line matches when it is one asked for, or none.
    std::uint32_t asked(std::string_view line) const;
    void read_part(const platform::File& file, std::uint64_t begin, std::uint64_t end, bool first, Part& part) const;
    // The parts read joined in file order, their first lines decided with what came before them.
    void join(std::vector<Part>& parts);

    // The words asked for in a table of twice as many slots, with a byte of
    // each word's hash, so that most lines of a large master, which are no
    // word asked for, are passed over after one look at one slot.
    std::size_t slot_of(std::string_view word) const;
    std::vector<std::string_view> words_; // asked for, without repeats
    std::vector<std::string> answers_;   // of each word
    std::vector<std::uint32_t> slots_;   // a word each, or none
    std::vector<std::uint8_t> tags_;
    std::size_t mask_ = 0;
    MasterTail tail_;
};

} // namespace rune
