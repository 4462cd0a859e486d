#include "core/platform/mapped_file.hpp"

namespace rune::platform {

// Windows reads its inputs: a file cut short under a view of it would raise
// an exception in the middle of a scan.
std::optional<MappedFile> map_for_reading(const File&, std::uint64_t, std::size_t) { return std::nullopt; }

MappedFile::MappedFile(MappedFile&& other) noexcept
    : mapping_(other.mapping_), length_(other.length_), data_(other.data_), size_(other.size_), slot_(other.slot_),
      name_(std::move(other.name_))
{
    other.mapping_ = nullptr;
    other.slot_ = -1;
}

MappedFile::~MappedFile() = default;

void MappedFile::check() const {}

} // namespace rune::platform
