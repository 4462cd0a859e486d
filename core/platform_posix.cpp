// POSIX implementation of the platform layer.
#include "platform.hpp"

#include "failure.hpp"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace rune::platform {

namespace {

// Reads errno, so call it straight after the system call that failed, before another call can
// overwrite the reason.
[[noreturn]] void fail(const char* what, const std::string& path)
{
    throw Failure(std::string(what) + " " + path + ": " + std::strerror(errno));
}

// A signal arriving during open makes it fail with EINTR, which is retried.
File open_with(const std::string& path, int flags, const char* what)
{
    int handle;
    do {
        handle = ::open(path.c_str(), flags | O_CLOEXEC, 0666);
    } while (handle < 0 && errno == EINTR);
    if (handle < 0) fail(what, path);
    return File(handle);
}

struct stat stat_of(const File& file)
{
    struct stat info {};
    if (::fstat(file.handle(), &info) != 0) fail("cannot inspect", "file");
    return info;
}

// 0 means no signal yet. A handler may write this type while the main code reads it.
volatile std::sig_atomic_t interrupt_signal = 0;

extern "C" void note_interrupt(int signal_number) { interrupt_signal = signal_number; }

} // namespace

File& File::operator=(File&& other) noexcept
{
    if (this != &other) {
        if (handle_ >= 0) ::close(handle_);
        handle_ = other.handle_;
        // The source gives up the handle, or both destructors would close it.
        other.handle_ = -1;
    }
    return *this;
}

File::~File()
{
    // A destructor must not throw, so a failed close goes unnoticed here; call close() after
    // writing to learn of it.
    if (handle_ >= 0) ::close(handle_);
}

void File::close()
{
    if (handle_ < 0) return;
    int handle = handle_;
    // Forgotten before closing: when fail() throws, the destructor must not close the number
    // again, as it may by then belong to another file.
    handle_ = -1;
    // A failed close can mean lost data (delayed write errors); EINTR does not.
    if (::close(handle) != 0 && errno != EINTR) fail("cannot close", "file");
}

// O_NONBLOCK keeps the open from waiting for a writer when the name is a FIFO, so the caller gets
// to check the file's kind.
File open_for_reading(const std::string& path) { return open_with(path, O_RDONLY | O_NONBLOCK, "cannot open"); }

File open_for_reading_or_create(const std::string& path)
{
    return open_with(path, O_RDONLY | O_CREAT | O_NONBLOCK, "cannot open");
}

File create_or_truncate(const std::string& path)
{
    return open_with(path, O_WRONLY | O_CREAT | O_TRUNC, "cannot create");
}

File open_for_update(const std::string& path) { return open_with(path, O_RDWR, "cannot open"); }

std::uint64_t file_length(const File& file)
{
    return static_cast<std::uint64_t>(stat_of(file).st_size);
}

bool is_regular_file(const File& file) { return S_ISREG(stat_of(file).st_mode); }

FileId identity(const File& file)
{
    struct stat info = stat_of(file);
    return {static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino)};
}

// stat follows symbolic links, so a link gives its target's identity. Any failure, not only a
// missing file, gives nullopt.
std::optional<FileId> identity_of(const std::string& path)
{
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return std::nullopt;
    return FileId{static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino)};
}

std::size_t read_at(const File& file, std::uint64_t offset, void* buffer, std::size_t size)
{
    auto* out = static_cast<char*>(buffer);
    std::size_t done = 0;
    while (done < size) {
        // pread leaves the handle's position alone and may return less than asked. Reading 20
        // bytes at offset 90 of a 100-byte file gets 10, then 0, and returns 10.
        ssize_t got = ::pread(file.handle(), out + done, size - done, static_cast<off_t>(offset + done));
        if (got < 0) {
            if (errno == EINTR) continue;
            fail("cannot read", "input file");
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
        if (errno != EINTR) fail("cannot read", "file");
    }
}

void seek(const File& file, std::uint64_t offset)
{
    // ESPIPE means a pipe or the like, which has no position to set; it is let through.
    if (::lseek(file.handle(), static_cast<off_t>(offset), SEEK_SET) < 0 && errno != ESPIPE)
        fail("cannot position", "file");
}

void write_all(const File& file, const void* data, std::size_t size)
{
    const auto* in = static_cast<const char*>(data);
    while (size > 0) {
        ssize_t put = ::write(file.handle(), in, size);
        if (put < 0) {
            if (errno == EINTR) continue;
            fail("cannot write", "dictionary file");
        }
        in += put;
        size -= static_cast<std::size_t>(put);
    }
}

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
    // lstat counts a symbolic link as existing even when its target is missing; identity_of()
    // gives nullopt for it.
    return ::lstat(path.c_str(), &info) == 0;
}

bool standard_output_is_terminal() { return ::isatty(STDOUT_FILENO) == 1; }

void write_standard_output(const char* data, std::size_t size)
{
    while (size > 0) {
        ssize_t put = ::write(STDOUT_FILENO, data, size);
        if (put < 0) {
            if (errno == EINTR) continue;
            // Output errors are dropped and the rest is not written; the caller is not told.
            return;
        }
        data += put;
        size -= static_cast<std::size_t>(put);
    }
}

std::optional<TerminalSize> terminal_size()
{
    winsize size {};
    if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0 || size.ws_col == 0 || size.ws_row == 0)
        return std::nullopt;
    return TerminalSize{size.ws_col, size.ws_row};
}

std::string locale_codeset()
{
    // Same precedence as the C library: LC_ALL, then LC_CTYPE, then LANG.
    const char* name = nullptr;
    for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        const char* value = std::getenv(variable);
        if (value != nullptr && *value != '\0') {
            name = value;
            break;
        }
    }
    if (name == nullptr) return "";
    std::string locale = name;
    std::size_t dot = locale.find('.');
    if (dot == std::string::npos) return "";
    std::string codeset = locale.substr(dot + 1);
    // zh_TW.UTF-8@x gives UTF-8; without an @ the whole rest is kept.
    return codeset.substr(0, codeset.find('@'));
}

std::uint64_t monotonic_milliseconds()
{
    timespec now {};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    // 2 s and 345678901 ns give 2345. The clock's start is arbitrary, so only differences mean
    // anything.
    return static_cast<std::uint64_t>(now.tv_sec) * 1000u + static_cast<std::uint64_t>(now.tv_nsec) / 1000000u;
}

void install_signal_handlers()
{
    struct sigaction action {};
    // sa_flags stays 0, without SA_RESTART, so a signal can end a blocked read or write with
    // EINTR; the loops above retry it.
    action.sa_handler = note_interrupt;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGINT, &action, nullptr);
    ::sigaction(SIGTERM, &action, nullptr);
    // Both are ignored, so a write to a closed pipe fails with EPIPE, and one over the file size
    // limit with EFBIG, instead of ending the process.
    std::signal(SIGPIPE, SIG_IGN);
    std::signal(SIGXFSZ, SIG_IGN);
}

int pending_interrupt() { return interrupt_signal; }

} // namespace rune::platform
