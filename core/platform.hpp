#pragma once
// The small platform layer: every operating-system call of the tools goes
// through these functions, so another platform only needs another
// implementation file. Failures are thrown as rune::Failure.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace rune::platform {

// Identity of a file on disk: two names that reach the same file (links,
// other spellings) have equal identities.
struct FileId {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    bool operator==(const FileId&) const = default;
};

// An open file; closed by its owner. close() reports errors, the destructor
// closes quietly (used on the failure path, where an error is already known).
class File {
public:
    File() = default;
    explicit File(int handle) : handle_(handle) {}
    File(File&& other) noexcept : handle_(other.handle_) { other.handle_ = -1; }
    File& operator=(File&& other) noexcept;
    File(const File&) = delete;
    File& operator=(const File&) = delete;
    ~File();

    bool is_open() const { return handle_ >= 0; }
    int handle() const { return handle_; }
    void close();

private:
    int handle_ = -1;
};

// Opening. Each throws a Failure when the name cannot be opened.
File open_for_reading(const std::string& path);               // must exist
File open_for_reading_or_create(const std::string& path);     // created empty if missing; never writable
File create_or_truncate(const std::string& path);             // write only
File open_for_update(const std::string& path);                // read and write, must exist

std::uint64_t file_length(const File& file);
bool is_regular_file(const File& file);
FileId identity(const File& file);
// Identity of whatever the path names (links followed); nothing when it names nothing.
std::optional<FileId> identity_of(const std::string& path);

// Reads up to size bytes at offset; returns fewer only at the end of the file.
std::size_t read_at(const File& file, std::uint64_t offset, void* buffer, std::size_t size);
// Sequential read; 0 at the end of the file.
std::size_t read_some(const File& file, void* buffer, std::size_t size);
// Moves the file position; files that cannot seek (pipes, devices) keep theirs.
void seek(const File& file, std::uint64_t offset);
void write_all(const File& file, const void* data, std::size_t size);

// Names in a directory, without "." and ".."; empty when it cannot be read.
std::vector<std::string> list_directory(const std::string& path);
// Whether the path names anything (a dangling link counts).
bool exists(const std::string& path);

// Console side.
bool standard_output_is_terminal();
// Writes to standard output; errors (a closed output, a broken pipe) are ignored.
void write_standard_output(const char* data, std::size_t size);
struct TerminalSize {
    int columns = 80;
    int rows = 25;
};
std::optional<TerminalSize> terminal_size();
// The character set of the user's locale as named by the environment ("UTF-8", "BIG5", ...).
std::string locale_codeset();
std::uint64_t monotonic_milliseconds();

// Interruption: SIGINT and SIGTERM only raise a flag, read at word boundaries.
// Also keeps a broken pipe or an exceeded file size limit from killing the
// process, so those show up as write errors.
void install_signal_handlers();
// The signal number that asked the run to stop, or 0.
int pending_interrupt();

} // namespace rune::platform
