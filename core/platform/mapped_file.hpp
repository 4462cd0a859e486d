#pragma once
// An input's bytes seen in place, in the system's file cache, instead of
// read into a buffer: the copy out of the cache is most of a scan's time.
#include "core/platform/platform.hpp"

#include <cstdint>
#include <optional>
#include <string>

namespace rune::platform {

// The bytes [offset, offset + size) of an open file, read-only, for as long
// as the mapping lives; unmapped by its owner. Should the file be cut
// shorter meanwhile, what it no longer has reads as zero from the first
// page gone (as a read past its new end would have found nothing), never a
// fault. The pages read count as the process's memory while it lives.
class MappedFile {
public:
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;
    MappedFile(MappedFile&& other) noexcept;
    MappedFile& operator=(MappedFile&&) = delete;
    ~MappedFile();

    const unsigned char* data() const { return data_; }
    std::size_t size() const { return size_; }
    // Throws the Failure a read would have met where a page the file has
    // could not be read (an error of the disk; such pages read as 0xFF).
    void check() const;

private:
    friend std::optional<MappedFile> map_for_reading(const File& file, std::uint64_t offset, std::size_t size);
    MappedFile(void* mapping, std::size_t length, std::size_t lead, std::size_t size, int slot, std::string name)
        : mapping_(mapping), length_(length), data_(static_cast<const unsigned char*>(mapping) + lead), size_(size),
          slot_(slot), name_(std::move(name))
    {
    }

    void* mapping_ = nullptr; // from the page that holds offset
    std::size_t length_ = 0;
    const unsigned char* data_ = nullptr;
    std::size_t size_ = 0;
    int slot_ = -1; // in the table the fault handler looks in
    std::string name_;
};

// Nothing where the bytes cannot be mapped (not a regular file, no address
// space left, a system without it, size 0): the caller reads them instead.
std::optional<MappedFile> map_for_reading(const File& file, std::uint64_t offset, std::size_t size);

} // namespace rune::platform
