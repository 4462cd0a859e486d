#pragma once
// The lines of a master dictionary kept one after the other in one block,
// each named by where its record starts.
//
// A record is two bytes of length (low byte first; the top bit marks a key,
// a line that can match a word) and then the line's bytes, so the line
// after it starts where it ends. Or where a jump found there says: a length
// of 32 767, which no line has, then four bytes of where to go on. Parts of
// a file read at once are written each to a place of its own and joined so.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>

namespace rune {

class RecordArena {
public:
    static constexpr std::uint32_t none = UINT32_MAX;
    static constexpr std::size_t jump_size = 6; // bytes a jump takes

    // Room for that many bytes of records; what is there is kept. Pages
    // never written take no memory.
    void reserve(std::size_t capacity);
    // Appends a record after the last one; a Failure for a line too long to
    // index or records beyond 4 GiB. Inline: it is the loop of every reading.
    std::uint32_t append(std::string_view line, bool key)
    {
        if (line.size() >= jump || size_ + 2 + line.size() >= none) refuse(line.size());
        if (size_ + 2 + line.size() > capacity_) reserve(std::max(2 * capacity_, size_ + 2 + line.size()));
        write_header(size_, line.size(), key);
        std::memcpy(text_.get() + size_ + 2, line.data(), line.size());
        last_ = static_cast<std::uint32_t>(size_);
        size_ += 2 + line.size();
        ++records_;
        return last_;
    }
    // The two bytes of length of a record whose line is already in place at at + 2.
    void write_header(std::size_t at, std::size_t length, bool key)
    {
        const std::size_t header = length | (key ? key_flag : 0);
        text_[at] = static_cast<char>(header & 0xFF);
        text_[at + 1] = static_cast<char>(header >> 8);
    }
    // A jump at `from` to the record at `to`.
    void write_jump(std::size_t from, std::size_t to);
    // Forgets every record, keeping the room.
    void clear() { size_ = records_ = 0; }

    std::string_view record(std::uint32_t at) const { return {text_.get() + at + 2, length_at(at)}; }
    bool is_key(std::uint32_t at) const { return (header_at(at) & key_flag) != 0; }
    // The record after the one at `at`, past a jump.
    std::uint32_t after(std::uint32_t at) const
    {
        const auto next = static_cast<std::uint32_t>(at + 2 + length_at(at));
        if (next >= size_ || header_at(next) != jump) return next;
        std::uint32_t target;
        std::memcpy(&target, text_.get() + next + 2, sizeof target);
        return target;
    }
    void prefetch(std::uint32_t at) const { __builtin_prefetch(text_.get() + at); }

    char* data() { return text_.get(); }
    std::size_t capacity() const { return capacity_; }
    // Where the records end, how many there are, and the last one's place;
    // set at once for records written in place.
    std::size_t size() const { return size_; }
    std::size_t records() const { return records_; }
    std::uint32_t last() const { return last_; }
    void set_end(std::size_t size, std::size_t records, std::uint32_t last)
    {
        size_ = size;
        records_ = records;
        last_ = last;
    }

private:
    static constexpr std::size_t key_flag = 0x8000; // in the length: the line is a key
    static constexpr std::size_t jump = 0x7FFF;
    std::size_t header_at(std::size_t at) const
    {
        return static_cast<unsigned char>(text_[at]) | (static_cast<std::size_t>(static_cast<unsigned char>(text_[at + 1])) << 8);
    }
    std::size_t length_at(std::uint32_t at) const { return header_at(at) & (key_flag - 1); }
    [[noreturn]] void refuse(std::size_t length) const;

    std::unique_ptr<char[]> text_;
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;
    std::size_t records_ = 0;
    std::uint32_t last_ = 0;
};

} // namespace rune
