// POSIX implementation of the platform layer.
#include "core/platform/platform.hpp"

#include "core/base/failure.hpp"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <locale.h>
#if defined(__GLIBC__)
#include <malloc.h>
#endif
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#if defined(__linux__)
#include <linux/fs.h> // FICLONE
#endif
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace rune::platform {

namespace {

// The system's reason in English, whatever the user's locale.
std::string reason(int error)
{
    // Made once, on the first failure, and kept for the whole run. strerror_l takes the locale as
    // an argument, so the process's own locale is left alone.
    static const locale_t c_locale = ::newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    if (c_locale != static_cast<locale_t>(0)) return ::strerror_l(error, c_locale);
    return std::strerror(error);
}

// The default argument reads errno at the call, before the string building in the body can change
// it. Callers must therefore make no other system call between the failure and fail().
[[noreturn]] void fail(const char* what, const std::string& path, int error = errno)
{
    throw Failure(std::string(what) + " " + path + ": " + reason(error));
}

struct stat stat_of(const File& file)
{
    struct stat info {};
    if (::fstat(file.handle(), &info) != 0) fail("cannot inspect", file.name());
    return info;
}

// Atomics free of locks, so the handlers may set them and any thread read
// them (the output thread's writes look at a stop too).
std::atomic<int> interrupt_signal {0};
std::atomic<bool> continued {false};
static_assert(std::atomic<int>::is_always_lock_free && std::atomic<bool>::is_always_lock_free);

// A later stop signal overwrites an earlier one, so the number reported is that of the last to
// arrive.
extern "C" void note_interrupt(int signal_number) { interrupt_signal.store(signal_number); }
extern "C" void note_continued(int) { continued.store(true); }

// Largest write that a pipe takes at once when poll says it has room.
constexpr std::size_t atomic_write = 512;

// Writes everything in as many rounds as the system needs. The stop flag is looked at again in
// each round, so a signal that arrives in the middle of a long output switches the rest to small
// pieces that do not wait.
void write_stream(int handle, std::string_view bytes)
{
    const char* data = bytes.data();
    std::size_t size = bytes.size();
    while (size > 0) {
        std::size_t piece = size;
        if (interrupt_signal != 0) {
            // Stopping: a stalled pipe or terminal must not hold the run.
            pollfd ready {handle, POLLOUT, 0};
            // A timeout of 0 makes poll answer at once. No room, an error or a closed reader all
            // drop the rest of the output.
            if (::poll(&ready, 1, 0) != 1 || (ready.revents & POLLOUT) == 0) return;
            // A pipe with room reported accepts a write up to its atomic size without blocking,
            // and POSIX guarantees at least 512 bytes for that size. A larger piece could still
            // block here.
            piece = std::min(size, atomic_write);
        }
        const ssize_t put = ::write(handle, data, piece);
        if (put < 0) {
            if (errno == EINTR) continue; // the loop looks at the interrupt first
            return;
        }
        data += put;
        size -= static_cast<std::size_t>(put);
    }
}

} // namespace

File& File::operator=(File&& other) noexcept
{
    // Without this test a self-move would close the descriptor and then keep its dead number.
    if (this != &other) {
        if (handle_ >= 0) ::close(handle_);
        handle_ = other.handle_;
        name_ = std::move(other.name_);
        other.handle_ = -1;
    }
    return *this;
}

File::~File()
{
    if (handle_ >= 0) ::close(handle_);
}

void File::close()
{
    // A second close, or one on a moved-from File, does nothing.
    if (handle_ < 0) return;
    int handle = handle_;
    // Cleared before the system call: if the close fails and throws, the destructor must not close
    // the same number again, since by then it may belong to another file.
    handle_ = -1;
    // A failed close can mean lost data (delayed write errors); EINTR does not.
    if (::close(handle) != 0 && errno != EINTR) fail("cannot close", name_);
}

File open_for_reading(const std::string& path)
{
    int handle;
    // O_NONBLOCK makes the open of a FIFO return at once instead of waiting for a writer.
    // O_CLOEXEC keeps the descriptor out of programs started by exec.
    do handle = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    while (handle < 0 && errno == EINTR);
    if (handle < 0) fail("cannot open", path);
    return File(handle, path);
}

File open_for_writing(const std::string& path)
{
    int handle;
    // There is no O_TRUNC, so existing content survives the open and shortening is left to
    // truncate(). The mode 0666 is reduced by the umask and matters only when the file is created.
    do handle = ::open(path.c_str(), O_RDWR | O_CREAT | O_NONBLOCK | O_CLOEXEC, 0666);
    while (handle < 0 && errno == EINTR);
    if (handle < 0) fail("cannot open or create", path);
    // Owned from here on, so each throw below closes the descriptor.
    File file(handle, path);
    // The check is made on the open descriptor rather than on the name, so it describes the very
    // file that will be written, even if the name is moved meanwhile.
    const struct stat info = stat_of(file);
    if (S_ISFIFO(info.st_mode) || S_ISSOCK(info.st_mode)) throw Failure("refusing to write " + path + ": it is a FIFO or socket, not a file");
    if (S_ISDIR(info.st_mode)) fail("cannot write", path, EISDIR);
    // Writing waits like any file write from here on.
    const int flags = ::fcntl(handle, F_GETFL);
    // Only the one flag is taken away; the other status flags are written back as they were read.
    if (flags < 0 || ::fcntl(handle, F_SETFL, flags & ~O_NONBLOCK) != 0) fail("cannot set up", path);
    return file;
}

File create_temporary(const std::string& prefix)
{
    // mkostemp overwrites the six X in this string with the characters it chose, so the File can
    // take its name only after the call.
    std::string name = prefix + "XXXXXX";
    const int handle = ::mkostemp(name.data(), O_CLOEXEC);
    if (handle < 0) fail("cannot create a temporary file beside", prefix);
    File file(handle, name);
    // The mask can be read only by setting it, so it is put back at once. It is needed because
    // mkostemp creates the file with mode 0600: with a mask of 022 the line below gives 0666 &
    // ~022 = 0644, the rights of an ordinarily created file.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    if (::fchmod(handle, 0666 & ~mask) != 0) fail("cannot set the access rights of", name);
    return file;
}

std::uint64_t file_length(const File& file) { return static_cast<std::uint64_t>(stat_of(file).st_size); }

FileStamp stamp(const File& file)
{
    const struct stat info = stat_of(file);
    // The time is one count of nanoseconds: 2 seconds and 5 nanoseconds become 2000000005. Stamps
    // can so be compared as plain numbers.
    return {static_cast<std::uint64_t>(info.st_size),
            static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec};
}

FileKind kind(const File& file)
{
    const mode_t mode = stat_of(file).st_mode;
    if (S_ISREG(mode)) return FileKind::regular;
    if (S_ISDIR(mode)) return FileKind::directory;
    if (S_ISCHR(mode) || S_ISBLK(mode)) return FileKind::device;
    return FileKind::other;
}

FileId identity(const File& file)
{
    struct stat info = stat_of(file);
    return {static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino)};
}

std::optional<FileId> identity_of(const std::string& path)
{
    struct stat info {};
    // Every failure gives nothing, a folder that may not be searched as well as a missing name.
    if (::stat(path.c_str(), &info) != 0) return std::nullopt;
    return FileId {static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino)};
}

bool lock_exclusively(const File& file)
{
    int result;
    // LOCK_NB makes a held lock an immediate answer instead of a wait. The lock belongs to the
    // open file, so the File must stay open for as long as the lock is needed.
    do result = ::flock(file.handle(), LOCK_EX | LOCK_NB);
    while (result != 0 && errno == EINTR);
    // A file system without locks does not stop the run.
    return result == 0 || errno != EWOULDBLOCK;
}

bool share_content(const File& from, const File& to)
{
#if defined(FICLONE)
    // Refused (EOPNOTSUPP, EXDEV, EINVAL...) where the file system cannot.
    if (::ioctl(to.handle(), FICLONE, from.handle()) != 0) return false;
    if (::lseek(to.handle(), 0, SEEK_END) < 0) fail("cannot position in", to.name());
    return true;
#else
    (void)from;
    (void)to;
    return false;
#endif
}

void truncate(const File& file, std::uint64_t length)
{
    int result;
    do result = ::ftruncate(file.handle(), static_cast<off_t>(length));
    while (result != 0 && errno == EINTR);
    if (result != 0) fail("cannot truncate", file.name());
    // ftruncate does not move the file position. Without this step a write_all after shortening
    // from 100 to 10 bytes could start at 100 and leave a gap of zeros.
    if (::lseek(file.handle(), static_cast<off_t>(length), SEEK_SET) < 0) fail("cannot position in", file.name());
}

void sync(const File& file)
{
    // EINVAL means that this kind of file cannot be flushed, such as a pipe, and is no loss of
    // data.
    if (::fsync(file.handle()) != 0 && errno != EINVAL) fail("cannot flush", file.name());
}

void copy_permissions(const File& from, const File& to)
{
    const struct stat info = stat_of(from);
    // Only the owner's superuser may give a file away; the group is kept
    // where the owner belongs to it. Either is skipped when not allowed.
    if (::fchown(to.handle(), info.st_uid, info.st_gid) != 0) {
        // An owner of -1 means "leave unchanged". The result is taken into a variable only to show
        // that a refusal is accepted.
        [[maybe_unused]] const int group_only = ::fchown(to.handle(), static_cast<uid_t>(-1), info.st_gid);
    }
    // Comes after the change of owner, because chown may clear the set-user-ID and set-group-ID
    // bits. The mask 07777 drops the file type: 0100644 becomes 0644.
    if (::fchmod(to.handle(), info.st_mode & 07777) != 0) fail("cannot set the access rights of", to.name());
}

std::size_t read_at(const File& file, std::uint64_t offset, void* buffer, std::size_t size)
{
    auto* out = static_cast<char*>(buffer);
    std::size_t done = 0;
    while (done < size) {
        // pread leaves the file position alone, so these reads do not disturb read_some or
        // write_all on the same file. A short read continues at offset + done.
        ssize_t got = ::pread(file.handle(), out + done, size - done, static_cast<off_t>(offset + done));
        if (got < 0) {
            if (errno == EINTR) continue;
            fail("cannot read", file.name());
        }
        if (got == 0) break;
        done += static_cast<std::size_t>(got);
    }
    return done;
}

std::size_t read_some(const File& file, void* buffer, std::size_t size)
{
    for (;;) {
        ssize_t got = ::read(file.handle(), buffer, size);
        if (got >= 0) return static_cast<std::size_t>(got);
        if (errno != EINTR) fail("cannot read", file.name());
    }
}

void write_all(const File& file, const void* data, std::size_t size)
{
    const auto* in = static_cast<const char*>(data);
    while (size > 0) {
        // The system may take fewer bytes than offered, so the loop goes on with the remainder.
        // When this throws, part of the data may already be in the file.
        ssize_t put = ::write(file.handle(), in, size);
        if (put < 0) {
            if (errno == EINTR) continue;
            fail("cannot write", file.name());
        }
        in += put;
        size -= static_cast<std::size_t>(put);
    }
}

void rename(const std::string& from, const std::string& to)
{
    if (::rename(from.c_str(), to.c_str()) != 0) fail("cannot rename", from + " to " + to);
}

bool hard_link(const std::string& existing, const std::string& link) { return ::link(existing.c_str(), link.c_str()) == 0; }

void sync_folder_of(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    // "a/b" gives "a", "/b" gives "/" and "b" gives ".". The root needs its own case, as cutting
    // before the slash would leave an empty name.
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    const int handle = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (handle < 0) return;
    ::fsync(handle);
    ::close(handle);
}

std::string link_target(const std::string& path)
{
    struct stat info {};
    // lstat looks at the link itself; stat would follow it and never report one.
    if (::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return path;
    // With a null buffer realpath allocates the result, which is copied and then freed here. It
    // fails for a dangling link, and the path is then returned as given.
    char* target = ::realpath(path.c_str(), nullptr);
    if (target == nullptr) return path;
    std::string result = target;
    std::free(target);
    return result;
}

void remove_quietly(const std::string& path) { ::unlink(path.c_str()); }

std::vector<std::string> list_directory(const std::string& path)
{
    std::vector<std::string> names;
    DIR* dir = ::opendir(path.empty() ? "." : path.c_str());
    if (dir == nullptr) return names;
    while (dirent* entry = ::readdir(dir)) {
        std::string name = entry->d_name;
        if (name != "." && name != "..") names.push_back(std::move(name));
    }
    ::closedir(dir);
    return names;
}

bool exists(const std::string& path)
{
    struct stat info {};
    // lstat succeeds for a link whose target is gone, so such a name counts as taken.
    return ::lstat(path.c_str(), &info) == 0;
}

std::vector<std::string> command_arguments(int argc, const char* const* argv)
{
    // Skips the program name. With argc of 0 the minimum is 0 as well, and the range is empty
    // instead of running backwards.
    return std::vector<std::string>(argv + std::min(argc, 1), argv + argc);
}

bool names_tell_case_apart() { return true; }
std::string shown_bytes(std::string_view typed) { return std::string(typed); }
std::string reserved_device(const std::string&) { return {}; }
bool shown_names_are_big5() { return false; }
char32_t shown_character(unsigned char, unsigned char) { return 0; }

void prepare_memory()
{
#if defined(__GLIBC__)
    // Only where a limit can make it matter: threads allocating from one
    // heap wait for each other (a fifth more time to index a large master).
    for (const int resource : {RLIMIT_AS, RLIMIT_DATA}) {
        rlimit limit {};
        // One finite limit is enough, so the loop ends at the first. The setting must come before
        // threads start, as it does not merge heaps already made.
        if (::getrlimit(resource, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) {
            ::mallopt(M_ARENA_MAX, 1);
            return;
        }
    }
#endif
}

void protect_standard_streams()
{
    // The order from 0 up matters: open gives the lowest free number, so with 0 open and 1 closed
    // the null device lands on 1 itself and needs no dup2.
    for (int handle = 0; handle <= 2; ++handle) {
        if (::fcntl(handle, F_GETFD) != -1 || errno != EBADF) continue;
        const int null = ::open("/dev/null", O_RDWR);
        if (null >= 0 && null != handle) {
            ::dup2(null, handle);
            ::close(null);
        }
    }
}

bool standard_output_is_terminal() { return ::isatty(STDOUT_FILENO) == 1; }
bool standard_error_is_terminal() { return ::isatty(STDERR_FILENO) == 1; }

bool standard_output_is_file()
{
    struct stat status {};
    return ::fstat(STDOUT_FILENO, &status) == 0 && S_ISREG(status.st_mode);
}

void write_standard_output(std::string_view bytes) { write_stream(STDOUT_FILENO, bytes); }
void write_standard_error(std::string_view bytes) { write_stream(STDERR_FILENO, bytes); }

std::optional<TerminalSize> terminal_size()
{
    winsize size {};
    // Some terminals answer the call with a size of 0 by 0; that counts as unknown, so callers
    // never get an empty screen.
    if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0 || size.ws_col == 0 || size.ws_row == 0)
        return std::nullopt;
    return TerminalSize {size.ws_col, size.ws_row};
}

bool enable_terminal_sequences() { return true; }

void draw_console_cells(const std::vector<ConsoleCell>&, int, int, int)
{
    // Terminals here take sequences; nothing is drawn cell by cell.
}

void prefer_large_pages(void* start, std::size_t size)
{
#if defined(MADV_HUGEPAGE)
    // Only whole large pages inside the range can be given.
    constexpr std::uintptr_t large_page = std::uintptr_t {2} << 20;
    // The start is rounded up and the end down. With 2 MiB pages, a start of 0x300000 and a size
    // of 0x500000 give 0x400000 to 0x800000, two whole pages; a range holding none is left alone.
    const auto begin = (reinterpret_cast<std::uintptr_t>(start) + large_page - 1) & ~(large_page - 1);
    const auto end = (reinterpret_cast<std::uintptr_t>(start) + size) & ~(large_page - 1);
    if (end > begin) ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE); // advice only
#else
    (void)start;
    (void)size;
#endif
}

void release_pages(void* start, std::size_t size)
{
    const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
    // Rounding inward protects neighbours that share an edge page, whose data would otherwise be
    // lost. With 4096-byte pages, a start of 5000 and a size of 10000 release only 8192 to 12288.
    const auto begin = (reinterpret_cast<std::uintptr_t>(start) + page - 1) & ~(page - 1);
    const auto end = (reinterpret_cast<std::uintptr_t>(start) + size) & ~(page - 1);
    if (end > begin) ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_DONTNEED); // advice only
}

std::string locale_codeset()
{
    // Same precedence as the C library: LC_ALL, then LC_CTYPE, then LANG.
    std::string locale;
    for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        locale = environment(variable);
        // A variable set to the empty string counts as unset, and the next one is asked.
        if (!locale.empty()) break;
    }
    std::size_t dot = locale.find('.');
    if (dot == std::string::npos) return "";
    std::string codeset = locale.substr(dot + 1);
    // Cuts off a modifier: "de_DE.UTF-8@euro" gives "UTF-8". Without an "@" the find returns npos
    // and the whole rest is kept.
    return codeset.substr(0, codeset.find('@'));
}

std::string environment(const char* name)
{
    const char* value = std::getenv(name);
    return value == nullptr ? std::string() : std::string(value);
}

std::uint64_t monotonic_milliseconds()
{
    timespec now {};
#if defined(CLOCK_MONOTONIC_COARSE)
    // Read several times a word: the coarse clock (a few milliseconds) costs
    // a fraction of the precise one and is fine enough for frames.
    ::clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
#else
    ::clock_gettime(CLOCK_MONOTONIC, &now);
#endif
    return static_cast<std::uint64_t>(now.tv_sec) * 1000u + static_cast<std::uint64_t>(now.tv_nsec) / 1000000u;
}

void install_signal_handlers()
{
    // No SA_RESTART: a write blocked on a stalled pipe returns, so the run can stop.
    struct sigaction action {};
    action.sa_handler = note_interrupt;
    sigemptyset(&action.sa_mask);
    for (int signal_number : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
        // A signal the caller ignores stays ignored (nohup, trap '', the
        // background jobs of a shell that runs no terminal).
        struct sigaction before {};
        // Passing no new action only reads the present one, so an ignored signal is never caught
        // even for a moment.
        if (::sigaction(signal_number, nullptr, &before) == 0 && before.sa_handler == SIG_IGN) continue;
        ::sigaction(signal_number, &action, nullptr);
    }
    struct sigaction resume {};
    resume.sa_handler = note_continued;
    // Being continued is no reason to stop, so interrupted calls that can be restarted go on by
    // themselves.
    resume.sa_flags = SA_RESTART;
    sigemptyset(&resume.sa_mask);
    ::sigaction(SIGCONT, &resume, nullptr);
    // With both signals ignored, the write itself fails with EPIPE or EFBIG: write_all throws it
    // as a Failure, while write_stream drops the rest.
    std::signal(SIGPIPE, SIG_IGN);
    std::signal(SIGXFSZ, SIG_IGN);
}

int pending_interrupt() { return interrupt_signal; }

std::string signal_name(int signal_number)
{
    switch (signal_number) {
    case SIGINT: return "SIGINT";
    case SIGTERM: return "SIGTERM";
    case SIGHUP: return "SIGHUP";
    case SIGQUIT: return "SIGQUIT";
    default: return "signal " + std::to_string(signal_number);
    }
}

// Reads and clears in one step, so a signal arriving between the two cannot be lost. Several
// continuations before one call count as one.
bool take_continued() { return continued.exchange(false); }

} // namespace rune::platform
