#pragma once
// The small platform layer: every operating-system call of the tools goes
// through these functions, so another platform only needs another
// implementation file. Failures are thrown as rune::Failure, with the name
// of the file and the system's reason (in English) in the message.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace rune::platform {

// Identity of a file on disk: two names that reach the same file (links,
// other spellings) have equal identities.
struct FileId {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    bool operator==(const FileId&) const = default;
};

enum class FileKind { regular, directory, device, other };

// What the system names an open file by: a descriptor on POSIX, a HANDLE on Windows.
#ifdef _WIN32
using NativeHandle = void*;
inline const NativeHandle invalid_handle = reinterpret_cast<NativeHandle>(static_cast<std::intptr_t>(-1));
#else
using NativeHandle = int;
inline constexpr NativeHandle invalid_handle = -1;
#endif

// An open file; closed by its owner. close() reports errors, the destructor
// closes quietly (used on the failure path, where an error is already known).
// The name is the one the file was opened by, for messages.
class File {
public:
    File() = default;
    File(NativeHandle handle, std::string name) : handle_(handle), name_(std::move(name)) {}
    File(File&& other) noexcept : handle_(other.handle_), name_(std::move(other.name_)) { other.handle_ = invalid_handle; }
    File& operator=(File&& other) noexcept;
    File(const File&) = delete;
    File& operator=(const File&) = delete;
    ~File();

    bool is_open() const { return handle_ != invalid_handle; }
    NativeHandle handle() const { return handle_; }
    const std::string& name() const { return name_; }
    void close();

private:
    NativeHandle handle_ = invalid_handle;
    std::string name_;
};

// Opening. Each throws a Failure when the name cannot be opened.
// Read only; the name must exist. Never waits for a FIFO's writer.
File open_for_reading(const std::string& path);
// Read and write, created when missing, never truncated; a FIFO, socket or
// directory is refused before anything is done to it.
File open_for_writing(const std::string& path);
// A new file with a unique name beginning with prefix, read and write; its
// name is the File's name.
File create_temporary(const std::string& prefix);

std::uint64_t file_length(const File& file);
// What tells that a file's content changed: its length and last write time.
struct FileStamp {
    std::uint64_t length = 0;
    std::int64_t written = 0; // in the system's own units
    bool operator==(const FileStamp&) const = default;
};
FileStamp stamp(const File& file);
FileKind kind(const File& file);
FileId identity(const File& file);
// Identity of whatever the path names (links followed); nothing when it names nothing.
std::optional<FileId> identity_of(const std::string& path);

// Takes the file for this process alone; false when another process holds it.
bool lock_exclusively(const File& file);
// Cuts or lengthens the file to length and puts its position there.
void truncate(const File& file, std::uint64_t length);
// Makes `to`, an empty file on the same file system as `from`, share all of
// from's content where the file system can (a reflink: nothing is copied,
// and either file written later gets its own blocks), its position at the
// end; false where it cannot, and the caller copies.
bool share_content(const File& from, const File& to);
// Flushes the file's data to the disk.
void sync(const File& file);
// Gives the file the access rights of another: its mode and, where the
// system allows, its owner (POSIX); its read-only mark (Windows).
void copy_permissions(const File& from, const File& to);

// Reads up to size bytes at offset; returns fewer only at the end of the file.
std::size_t read_at(const File& file, std::uint64_t offset, void* buffer, std::size_t size);
// Sequential read; 0 at the end of the file.
std::size_t read_some(const File& file, void* buffer, std::size_t size);
// Writes at the file's position.
void write_all(const File& file, const void* data, std::size_t size);

// Puts from in to's place in one step; an existing to is replaced (on
// Windows a read-only one too, which keeps its mark if the move fails).
void rename(const std::string& from, const std::string& to);
// A second name for an existing file; false when the file system has none
// to give (the caller copies instead) or the name is taken.
bool hard_link(const std::string& existing, const std::string& link);
// Makes the names in the folder of path (renames, new files) last through
// a crash; quiet where the system cannot.
void sync_folder_of(const std::string& path);
// Where a symbolic link leads, followed to the end; the path itself when
// it is no link (or leads nowhere).
std::string link_target(const std::string& path);
// Removes a name; quiet when it cannot.
void remove_quietly(const std::string& path);

// Names in a directory, without "." and ".."; empty when it cannot be read.
std::vector<std::string> list_directory(const std::string& path);
// Whether the path names anything (a dangling link counts).
bool exists(const std::string& path);

// Names from the command line. A name is kept as typed, for opening the
// file: the argument's own bytes on POSIX, the UTF-8 form of the UTF-16
// argument on Windows (where every file is opened by its UTF-16 name).
std::vector<std::string> command_arguments(int argc, const char* const* argv);
// Whether the file system tells upper and lower case apart in names (POSIX)
// or not (Windows, where a name needs no matching to what is there).
bool names_tell_case_apart();
// The bytes a typed name is shown and written by: its own bytes on POSIX;
// on Windows its Big5 form (code page 950, '?' for a character outside it).
std::string shown_bytes(std::string_view typed);
// The device a name stands for on Windows whatever its folder, extension
// or colon (NUL, nul.po, COM1:, aux.txt); empty for a file's name, and
// always on POSIX.
std::string reserved_device(const std::string& path);
// Whether shown names are Big5 text (Windows) rather than the file
// system's bytes.
bool shown_names_are_big5();
// The character a two-byte pair of a shown Big5 name stands for; 0 when it
// is none, or where names are not Big5.
char32_t shown_character(unsigned char lead, unsigned char trail);

// Called first by every program: under a limit on the address space or
// the data size, threads take their memory from one heap. (A heap of its
// own reserves a thread 64 MiB of address space, which such a limit cannot
// spare; that thread cannot even make the exception that says so, and the
// process is aborted instead of ending as a failure.)
void prepare_memory();

// Standard input, output and error that were closed at the start are opened
// on the null device, so no file of the run takes their place.
void protect_standard_streams();

// Console side.
bool standard_output_is_terminal();
bool standard_error_is_terminal();
// Whether standard output is a file on a disk (not a pipe, terminal or device).
bool standard_output_is_file();
// Writes to standard output or error; errors (a closed output, a broken
// pipe) are ignored, and once the run is asked to stop, a write that would
// wait is given up.
void write_standard_output(std::string_view bytes);
void write_standard_error(std::string_view bytes);
struct TerminalSize {
    int columns = 80;
    int rows = 25;
};
std::optional<TerminalSize> terminal_size();
// Asks the terminal to take ANSI/VT sequences; false when it cannot (the
// classic Windows console with its legacy option), which is then drawn cell
// by cell. The terminal's previous mode comes back when the process ends.
bool enable_terminal_sequences();
// One character cell of a console drawn cell by cell: a character and the
// colour numbers of the screen (0 to 15), and which half of a character
// two cells wide it is.
struct ConsoleCell {
    char32_t character = U' ';
    std::uint8_t foreground = 7;
    std::uint8_t background = 0;
    bool first_half = false;
    bool second_half = false;
};
// Draws rows of cells from the top left corner of the console window, and
// puts the cursor at the 1-based row and column.
void draw_console_cells(const std::vector<ConsoleCell>& cells, int columns, int cursor_row, int cursor_column);
// The character set of the user's locale as named by the environment ("UTF-8", "BIG5", ...).
// Asks that the memory in [start, start + size), not yet touched, be given
// in large pages where the system has them: a large table read at random
// then costs far fewer page faults and address-translation misses.
void prefer_large_pages(void* start, std::size_t size);
// Gives the whole pages in [start, start + size) back to the system while
// keeping them where they are: they read as zero from then on. (A no-op
// where the system cannot.)
void release_pages(void* start, std::size_t size);

std::string locale_codeset();
// An environment variable, empty when unset.
std::string environment(const char* name);
std::uint64_t monotonic_milliseconds();

// Interruption: SIGINT, SIGTERM, SIGHUP and SIGQUIT (each unless it was
// ignored at the start, which it stays) only raise a flag, read
// at word boundaries (and by long work such as reading the master). Also
// keeps a broken pipe or an exceeded file size limit from killing the
// process, so those show up as write errors, and notes a SIGCONT.
void install_signal_handlers();
// The signal number that asked the run to stop, or 0.
int pending_interrupt();
// The name of a signal ("SIGINT").
std::string signal_name(int signal_number);
// True once after the process was continued (SIGCONT).
bool take_continued();

} // namespace rune::platform
