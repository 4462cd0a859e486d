#include "core/platform/mapped_file.hpp"

#include "core/base/failure.hpp"

#include <atomic>
#include <csignal>
#include <cstddef>
#include <cstring>
#include <mutex>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace rune::platform {

namespace {

// The live mappings, for the fault handler: a file cut short under its
// mapping makes the pages past its new end fault (SIGBUS) when read.
struct Slot {
    std::atomic<std::uintptr_t> begin {0};
    std::atomic<std::uintptr_t> end {0};
    std::atomic<int> handle {-1};
    std::atomic<std::uint64_t> offset {0}; // in the file, of begin
    std::atomic<bool> unreadable {false};
};
constexpr int slot_count = 16;
Slot slots[slot_count];
std::uintptr_t page_size = 4096;
struct sigaction previous_action {};
static_assert(std::atomic<std::uintptr_t>::is_always_lock_free);

// Zero pages take the place of every page from the one that faulted to the
// mapping's end (the file has nothing from there on), and the read goes on.
// A page the file still has could not be read (an error of the disk): the
// slot says so, and its pages read as 0xFF, which ends no word, so nothing
// is handed on from them before the owner sees it. A fault anywhere else is
// handed back to what handled it before.
extern "C" void replace_pages_gone(int, siginfo_t* info, void*)
{
    const auto at = reinterpret_cast<std::uintptr_t>(info->si_addr);
    for (Slot& slot : slots) {
        const std::uintptr_t begin = slot.begin.load();
        const std::uintptr_t end = slot.end.load();
        if (begin == 0 || at < begin || at >= end) continue;
        const std::uintptr_t page = at & ~(page_size - 1);
        struct stat now {};
        const bool unreadable = ::fstat(slot.handle.load(), &now) != 0 ||
                                static_cast<std::uint64_t>(now.st_size) > slot.offset.load() + (page - begin);
        void* pages = ::mmap(reinterpret_cast<void*>(page), end - page, PROT_READ | PROT_WRITE,
                             MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0);
        if (pages == MAP_FAILED) break;
        if (unreadable) {
            slot.unreadable.store(true);
            std::memset(pages, 0xFF, end - page);
        }
        ::mprotect(pages, end - page, PROT_READ);
        return;
    }
    ::sigaction(SIGBUS, &previous_action, nullptr); // the fault comes again, to that
}

void guard_mapped_reads()
{
    static std::once_flag once;
    std::call_once(once, [] {
        page_size = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
        struct sigaction action {};
        action.sa_sigaction = replace_pages_gone;
        action.sa_flags = SA_SIGINFO | SA_NODEFER;
        sigemptyset(&action.sa_mask);
        ::sigaction(SIGBUS, &action, &previous_action);
    });
}

int claim_slot(std::uintptr_t begin, std::uintptr_t end, int handle, std::uint64_t offset)
{
    for (int k = 0; k < slot_count; ++k) {
        std::uintptr_t free = 0;
        if (slots[k].end.compare_exchange_strong(free, end)) {
            slots[k].handle.store(handle);
            slots[k].offset.store(offset);
            slots[k].unreadable.store(false);
            slots[k].begin.store(begin); // last: the handler looks from here on
            return k;
        }
    }
    return -1;
}

} // namespace

std::optional<MappedFile> map_for_reading(const File& file, std::uint64_t offset, std::size_t size)
{
    if (size == 0) return std::nullopt;
    guard_mapped_reads();
    const auto lead = static_cast<std::size_t>(offset & (page_size - 1));
    const std::size_t length = lead + size;
    if (length < size) return std::nullopt;
    void* at = ::mmap(nullptr, length, PROT_READ, MAP_SHARED, file.handle(), static_cast<off_t>(offset - lead));
    if (at == MAP_FAILED) return std::nullopt;
    const auto begin = reinterpret_cast<std::uintptr_t>(at);
    const int slot =
        claim_slot(begin, (begin + length + page_size - 1) & ~(page_size - 1), file.handle(), offset - lead);
    if (slot < 0) { // unguarded, a mapping is not worth the risk
        ::munmap(at, length);
        return std::nullopt;
    }
    return MappedFile(at, length, lead, size, slot, file.name());
}

void MappedFile::check() const
{
    if (mapping_ != nullptr && slots[slot_].unreadable.load())
        throw Failure("cannot read " + name_ + ": Input/output error"); // as the system says it
}

MappedFile::MappedFile(MappedFile&& other) noexcept
    : mapping_(other.mapping_), length_(other.length_), data_(other.data_), size_(other.size_), slot_(other.slot_),
      name_(std::move(other.name_))
{
    other.mapping_ = nullptr;
    other.slot_ = -1;
}

MappedFile::~MappedFile()
{
    if (mapping_ == nullptr) return;
    slots[slot_].begin.store(0); // before the addresses can be another's
    slots[slot_].end.store(0);
    ::munmap(mapping_, length_);
}

} // namespace rune::platform
