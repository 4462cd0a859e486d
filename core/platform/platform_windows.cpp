// Windows implementation of the platform layer: Win32 calls only. The C
// runtime's file functions are not used, because their text mode changes
// line ends and stops at a Ctrl-Z, and their file identity is always 0.
// Names arrive as UTF-8 (the form of the UTF-16 command line the core
// works with) and are opened by their UTF-16 form.
#include "core/platform/platform.hpp"

#include "core/base/cp950.hpp"
#include "core/base/failure.hpp"

#include <windows.h>

#include <shellapi.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <csignal>
#include <cstdlib>
#include <mutex>
#include <thread>

namespace rune::platform {

namespace {

std::wstring widen(std::string_view utf8)
{
    if (utf8.empty()) return {};
    const int size = static_cast<int>(std::min<std::size_t>(utf8.size(), INT_MAX));
    const int length = ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, wide.data(), length);
    return wide;
}

std::string narrow(std::wstring_view wide, UINT code_page = CP_UTF8)
{
    if (wide.empty()) return {};
    const int size = static_cast<int>(std::min<std::size_t>(wide.size(), INT_MAX));
    const char* unknown = code_page == CP_UTF8 ? nullptr : "?";
    // No best fit: a character outside the code page is shown as '?', never as a look-alike (é as E).
    const DWORD flags = code_page == CP_UTF8 ? 0 : WC_NO_BEST_FIT_CHARS;
    const int length = ::WideCharToMultiByte(code_page, flags, wide.data(), size, nullptr, 0, unknown, nullptr);
    std::string bytes(static_cast<std::size_t>(length), '\0');
    ::WideCharToMultiByte(code_page, flags, wide.data(), size, bytes.data(), length, unknown, nullptr);
    return bytes;
}

// The reasons of the common failures in the same words as on POSIX, so a
// message reads the same on both; the system's own English text otherwise.
std::string reason(DWORD error)
{
    switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME: return "No such file or directory";
    case ERROR_ACCESS_DENIED:
    case ERROR_WRITE_PROTECT: return "Permission denied";
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION: return "in use by another program";
    case ERROR_HANDLE_DISK_FULL:
    case ERROR_DISK_FULL: return "No space left on device";
    case ERROR_FILENAME_EXCED_RANGE: return "File name too long";
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY: return "Cannot allocate memory";
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS: return "File exists";
    case ERROR_BROKEN_PIPE:
    case ERROR_NO_DATA: return "Broken pipe";
    default: break;
    }
    wchar_t* text = nullptr;
    const DWORD flags = FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS;
    DWORD length = ::FormatMessageW(flags, nullptr, error, MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US),
                                    reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    if (length == 0)
        length = ::FormatMessageW(flags, nullptr, error, MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT),
                                  reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::string message = length == 0 ? std::string() : narrow(std::wstring_view(text, length));
    if (text != nullptr) ::LocalFree(text);
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r' || message.back() == ' ' ||
                                message.back() == '.'))
        message.pop_back();
    return message.empty() ? "Windows error " + std::to_string(error) : message;
}

[[noreturn]] void fail(const char* what, const std::string& path, DWORD error = ::GetLastError())
{
    throw Failure(std::string(what) + " " + path + ": " + reason(error));
}

// The name as the system takes it: UTF-16, and past MAX_PATH the full
// path behind \\?\ (which lifts the limit but takes only full paths).
std::wstring system_path(const std::string& path)
{
    std::wstring wide = widen(path);
    if (wide.starts_with(L"\\\\?\\")) return wide;
    // The limit is on the full path: a short name in a deep folder needs the prefix too.
    const DWORD needed = ::GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
    if (needed == 0 || needed < MAX_PATH - 12) return wide;
    std::wstring full(needed, L'\0');
    const DWORD length = ::GetFullPathNameW(wide.c_str(), needed, full.data(), nullptr);
    if (length == 0 || length >= needed) return wide;
    full.resize(length);
    if (full.starts_with(L"\\\\.\\")) return wide; // a device (NUL, CON)
    if (full.starts_with(L"\\\\")) return L"\\\\?\\UNC\\" + full.substr(2);
    return L"\\\\?\\" + full;
}

// Others may go on reading, writing, renaming and deleting a file the tools
// have open, as on POSIX: a running program or one open in an editor stays
// readable, and the master can be renamed to the backup while it is open.
constexpr DWORD share_all = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

bool is_disk_file(const File& file) { return ::GetFileType(file.handle()) == FILE_TYPE_DISK; }

BY_HANDLE_FILE_INFORMATION information(const File& file)
{
    BY_HANDLE_FILE_INFORMATION info {};
    if (!::GetFileInformationByHandle(file.handle(), &info)) fail("cannot inspect", file.name());
    return info;
}

FileId id_of(const BY_HANDLE_FILE_INFORMATION& info)
{
    return {info.dwVolumeSerialNumber, (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
}

// Reads and writes are cut into pieces a DWORD can count.
constexpr std::size_t largest_transfer = std::size_t {1} << 30;

std::atomic<int> interrupt_signal {0};
std::atomic<DWORD> interrupt_event {0};
HANDLE finished_event = nullptr;

void note_finished()
{
    if (finished_event != nullptr) ::SetEvent(finished_event);
}

// Writes the bytes to a stream, as far as it takes them; errors are ignored,
// as for every write to standard output or error.
void write_to_stream(HANDLE handle, std::string_view bytes)
{
    const char* data = bytes.data();
    std::size_t size = bytes.size();
    while (size > 0) {
        DWORD put = 0;
        const DWORD piece = static_cast<DWORD>(std::min(size, largest_transfer));
        if (!::WriteFile(handle, data, piece, &put, nullptr) || put == 0) return;
        data += put;
        size -= put;
    }
}

// Set when a stop is asked for, so a wait on a pipe's write can end.
HANDLE stop_event = nullptr;

// Writes to a pipe go through a thread of their own: a pipe nobody reads
// blocks its writer, and once a stop is asked for the run must not wait
// for it (Windows offers no write that gives up). A write still blocked
// then is left to that thread, with a copy of its bytes, until the process ends.
class PipeWriter {
public:
    explicit PipeWriter(HANDLE handle) : handle_(handle), done_(::CreateEventW(nullptr, FALSE, FALSE, nullptr))
    {
        std::thread([this] { serve(); }).detach();
    }
    // False when the bytes were given up.
    bool write(std::string_view bytes)
    {
        {
            const std::lock_guard<std::mutex> hold(lock_);
            if (busy_) return false; // a write given up earlier is still blocked
            bytes_.assign(bytes);
            busy_ = true;
        }
        wake_.notify_one();
        const HANDLE events[] = {done_, stop_event};
        const DWORD woken = ::WaitForMultipleObjects(stop_event != nullptr ? 2 : 1, events, FALSE, INFINITE);
        if (woken == WAIT_OBJECT_0) return true;
        // Stopping: a little time for a pipe that is read, none for one that is not.
        return ::WaitForSingleObject(done_, 100) == WAIT_OBJECT_0;
    }

private:
    void serve()
    {
        for (;;) {
            std::unique_lock<std::mutex> hold(lock_);
            wake_.wait(hold, [this] { return busy_; });
            const std::string bytes = bytes_;
            hold.unlock();
            write_to_stream(handle_, bytes);
            hold.lock();
            busy_ = false;
            ::SetEvent(done_);
        }
    }

    HANDLE handle_;
    HANDLE done_;
    std::mutex lock_;
    std::condition_variable wake_;
    std::string bytes_;
    bool busy_ = false;
};

// One for each standard stream that is a pipe, made at its first write.
PipeWriter& pipe_writer(DWORD which, HANDLE handle)
{
    static PipeWriter* writers[2] = {nullptr, nullptr};
    static std::mutex making;
    const std::lock_guard<std::mutex> hold(making);
    PipeWriter*& writer = writers[which == STD_OUTPUT_HANDLE ? 0 : 1];
    if (writer == nullptr) writer = new PipeWriter(handle); // lives as long as the process
    return *writer;
}

void wait_for_the_run(DWORD milliseconds)
{
    if (finished_event != nullptr) ::WaitForSingleObject(finished_event, milliseconds);
}

BOOL WINAPI on_console_event(DWORD event)
{
    switch (event) {
    case CTRL_C_EVENT:
        interrupt_event = event;
        interrupt_signal = SIGINT;
        if (stop_event != nullptr) ::SetEvent(stop_event);
        return TRUE;
    case CTRL_BREAK_EVENT:
        interrupt_event = event;
        interrupt_signal = SIGTERM;
        if (stop_event != nullptr) ::SetEvent(stop_event);
        return TRUE;
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
        interrupt_event = event;
        interrupt_signal = SIGTERM;
        if (stop_event != nullptr) ::SetEvent(stop_event);
        // Windows ends the process when this returns: give the run the time
        // to stop at a word and write its pairs (the system allows about 5 s).
        wait_for_the_run(4000);
        return TRUE;
    default: return FALSE;
    }
}

HANDLE standard_handle(DWORD which) { return ::GetStdHandle(which); }

bool is_console(HANDLE handle)
{
    DWORD mode = 0;
    return handle != nullptr && handle != INVALID_HANDLE_VALUE && ::GetConsoleMode(handle, &mode);
}

void write_stream(DWORD which, std::string_view bytes)
{
    const HANDLE handle = standard_handle(which);
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE || bytes.empty()) return;
    if (is_console(handle)) {
        // The console takes UTF-16; its code page is left as the user set it.
        const std::wstring text = widen(bytes);
        const wchar_t* data = text.data();
        std::size_t size = text.size();
        while (size > 0) {
            DWORD put = 0;
            const DWORD piece = static_cast<DWORD>(std::min<std::size_t>(size, 8192));
            if (!::WriteConsoleW(handle, data, piece, &put, nullptr) || put == 0) return;
            data += put;
            size -= put;
        }
        return;
    }
    // Redirected: the bytes as they are; a pipe may stall (see PipeWriter).
    if (::GetFileType(handle) == FILE_TYPE_PIPE) {
        pipe_writer(which, handle).write(bytes);
        return;
    }
    write_to_stream(handle, bytes);
}

DWORD previous_console_mode = 0;
bool console_mode_changed = false;

void restore_console_mode()
{
    if (console_mode_changed) ::SetConsoleMode(standard_handle(STD_OUTPUT_HANDLE), previous_console_mode);
}

} // namespace

File& File::operator=(File&& other) noexcept
{
    if (this != &other) {
        if (handle_ != invalid_handle) ::CloseHandle(handle_);
        handle_ = other.handle_;
        name_ = std::move(other.name_);
        other.handle_ = invalid_handle;
    }
    return *this;
}

File::~File()
{
    if (handle_ != invalid_handle) ::CloseHandle(handle_);
}

void File::close()
{
    if (handle_ == invalid_handle) return;
    HANDLE handle = handle_;
    handle_ = invalid_handle;
    if (!::CloseHandle(handle)) fail("cannot close", name_);
}

File open_for_reading(const std::string& path)
{
    // Backup semantics let a directory open too, so it is told apart by kind().
    const HANDLE handle = ::CreateFileW(system_path(path).c_str(), GENERIC_READ, share_all, nullptr, OPEN_EXISTING,
                                        FILE_ATTRIBUTE_NORMAL | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) fail("cannot open", path);
    return File(handle, path);
}

std::string reserved_device(const std::string& path)
{
    std::string name = path.substr(path.find_last_of("/\\") == std::string::npos ? 0 : path.find_last_of("/\\") + 1);
    name = name.substr(0, name.find_first_of(".:"));
    while (!name.empty() && name.back() == ' ') name.pop_back();
    std::string upper;
    for (char c : name) upper += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
    for (const char* device : {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"})
        if (upper == device) return upper;
    if (upper.size() == 4 && (upper.starts_with("COM") || upper.starts_with("LPT")) && upper[3] >= '1' && upper[3] <= '9')
        return upper;
    for (const char* digit : {"\xC2\xB9", "\xC2\xB2", "\xC2\xB3"}) // COM¹, LPT²
        if (upper == std::string("COM") + digit || upper == std::string("LPT") + digit) return upper;
    return {};
}

File open_for_writing(const std::string& path)
{
    // NUL alone is the null device, as /dev/null is; every other device, and
    // NUL reached by another name, would swallow or send out the pairs.
    const std::string device = reserved_device(path);
    std::string bare = path.substr(path.find_last_of("/\\") == std::string::npos ? 0 : path.find_last_of("/\\") + 1);
    for (char& c : bare) c = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
    if (!device.empty() && !(device == "NUL" && bare == "NUL"))
        throw Failure("refusing to write " + path + ": the name stands for the device " + device +
                      " on Windows, not a file");
    const std::wstring name = system_path(path);
    const HANDLE handle = ::CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE, share_all, nullptr, OPEN_ALWAYS,
                                        FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        const DWORD error = ::GetLastError();
        const DWORD attributes = ::GetFileAttributesW(name.c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
            throw Failure("cannot open or create " + path + ": Is a directory");
        fail("cannot open or create", path, error);
    }
    File file(handle, path);
    if (::GetFileType(handle) == FILE_TYPE_PIPE) throw Failure("refusing to write " + path + ": it is a pipe, not a file");
    if (::GetFileType(handle) == FILE_TYPE_CHAR && device != "NUL")
        throw Failure("refusing to write " + path + ": it is a device, not a file");
    return file;
}

File create_temporary(const std::string& prefix)
{
    static constexpr char letters[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    std::uint64_t seed = ::GetTickCount64() * 6364136223846793005u + ::GetCurrentProcessId();
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = prefix;
        for (int i = 0; i < 6; ++i) {
            seed = seed * 6364136223846793005u + 1442695040888963407u;
            name += letters[(seed >> 33) % 36];
        }
        const HANDLE handle = ::CreateFileW(system_path(name).c_str(), GENERIC_READ | GENERIC_WRITE, share_all, nullptr,
                                            CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (handle != INVALID_HANDLE_VALUE) return File(handle, name);
        if (::GetLastError() != ERROR_FILE_EXISTS) fail("cannot create a temporary file beside", prefix);
    }
    fail("cannot create a temporary file beside", prefix, ERROR_FILE_EXISTS);
}

std::uint64_t file_length(const File& file)
{
    if (!is_disk_file(file)) return 0;
    LARGE_INTEGER size {};
    if (!::GetFileSizeEx(file.handle(), &size)) fail("cannot inspect", file.name());
    return static_cast<std::uint64_t>(size.QuadPart);
}

FileStamp stamp(const File& file)
{
    const BY_HANDLE_FILE_INFORMATION info = information(file);
    return {(static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow,
            static_cast<std::int64_t>((static_cast<std::uint64_t>(info.ftLastWriteTime.dwHighDateTime) << 32) |
                                      info.ftLastWriteTime.dwLowDateTime)};
}

FileKind kind(const File& file)
{
    switch (::GetFileType(file.handle())) {
    case FILE_TYPE_DISK:
        return (information(file).dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? FileKind::directory
                                                                                   : FileKind::regular;
    case FILE_TYPE_CHAR: return FileKind::device; // NUL, CON, a serial port
    default: return FileKind::other;               // a pipe
    }
}

FileId identity(const File& file)
{
    // Devices and pipes have no file index; {0, 0} never equals a file's.
    if (!is_disk_file(file)) return {};
    return id_of(information(file));
}

std::optional<FileId> identity_of(const std::string& path)
{
    // No access asked for: the name may be open anywhere, even exclusively.
    const HANDLE handle = ::CreateFileW(system_path(path).c_str(), 0, share_all, nullptr, OPEN_EXISTING,
                                        FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return std::nullopt;
    BY_HANDLE_FILE_INFORMATION info {};
    const bool known = ::GetFileType(handle) == FILE_TYPE_DISK && ::GetFileInformationByHandle(handle, &info);
    ::CloseHandle(handle);
    if (!known) return std::nullopt;
    return id_of(info);
}

bool lock_exclusively(const File& file)
{
    // One byte far past any real end of file stands for the whole file, so
    // the lock keeps out a second run without keeping anyone from reading.
    OVERLAPPED place {};
    place.Offset = 0;
    place.OffsetHigh = 0x40000000;
    if (::LockFileEx(file.handle(), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &place)) return true;
    // A file system without locks does not stop the run.
    const DWORD error = ::GetLastError();
    return error != ERROR_LOCK_VIOLATION && error != ERROR_IO_PENDING;
}

// Block cloning (ReFS) takes aligned ranges and a volume that has it; the
// tools copy instead.
bool share_content(const File&, const File&) { return false; }

void truncate(const File& file, std::uint64_t length)
{
    LARGE_INTEGER place {};
    place.QuadPart = static_cast<LONGLONG>(length);
    if (!::SetFilePointerEx(file.handle(), place, nullptr, FILE_BEGIN)) fail("cannot position in", file.name());
    if (!::SetEndOfFile(file.handle())) fail("cannot truncate", file.name());
}

void sync(const File& file)
{
    if (!::FlushFileBuffers(file.handle())) {
        const DWORD error = ::GetLastError();
        if (error != ERROR_INVALID_HANDLE && error != ERROR_INVALID_FUNCTION) fail("cannot flush", file.name(), error);
    }
}

void copy_permissions(const File& from, const File& to)
{
    // A new file takes the access rights of its folder, as the old one did;
    // only the read-only mark is the file's own.
    if ((information(from).dwFileAttributes & FILE_ATTRIBUTE_READONLY) == 0) return;
    FILE_BASIC_INFO basic {};
    if (!::GetFileInformationByHandleEx(to.handle(), FileBasicInfo, &basic, sizeof basic))
        fail("cannot inspect", to.name());
    basic.FileAttributes |= FILE_ATTRIBUTE_READONLY;
    if (!::SetFileInformationByHandle(to.handle(), FileBasicInfo, &basic, sizeof basic))
        fail("cannot set the access rights of", to.name());
}

std::size_t read_at(const File& file, std::uint64_t offset, void* buffer, std::size_t size)
{
    auto* out = static_cast<char*>(buffer);
    std::size_t done = 0;
    while (done < size) {
        OVERLAPPED place {};
        const std::uint64_t at = offset + done;
        place.Offset = static_cast<DWORD>(at);
        place.OffsetHigh = static_cast<DWORD>(at >> 32);
        DWORD got = 0;
        const DWORD piece = static_cast<DWORD>(std::min(size - done, largest_transfer));
        if (!::ReadFile(file.handle(), out + done, piece, &got, &place)) {
            const DWORD error = ::GetLastError();
            if (error == ERROR_HANDLE_EOF || error == ERROR_BROKEN_PIPE) break;
            fail("cannot read", file.name(), error);
        }
        if (got == 0) break;
        done += got;
    }
    return done;
}

std::size_t read_some(const File& file, void* buffer, std::size_t size)
{
    DWORD got = 0;
    const DWORD piece = static_cast<DWORD>(std::min(size, largest_transfer));
    if (!::ReadFile(file.handle(), buffer, piece, &got, nullptr)) {
        const DWORD error = ::GetLastError();
        if (error == ERROR_HANDLE_EOF || error == ERROR_BROKEN_PIPE) return 0;
        fail("cannot read", file.name(), error);
    }
    return got;
}

void write_all(const File& file, const void* data, std::size_t size)
{
    const auto* in = static_cast<const char*>(data);
    while (size > 0) {
        DWORD put = 0;
        const DWORD piece = static_cast<DWORD>(std::min(size, largest_transfer));
        if (!::WriteFile(file.handle(), in, piece, &put, nullptr)) fail("cannot write", file.name());
        if (put == 0) fail("cannot write", file.name(), ERROR_DISK_FULL);
        in += put;
        size -= put;
    }
}

void rename(const std::string& from, const std::string& to)
{
    const std::wstring target = system_path(to);
    if (::MoveFileExW(system_path(from).c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING)) return;
    DWORD error = ::GetLastError();
    // A read-only file is not replaced by a move: its mark is lifted for
    // the move and put back when the move fails.
    const DWORD attributes = ::GetFileAttributesW(target.c_str());
    if (error == ERROR_ACCESS_DENIED && attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0 &&
        ::SetFileAttributesW(target.c_str(), attributes & ~FILE_ATTRIBUTE_READONLY)) {
        if (::MoveFileExW(system_path(from).c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING)) return;
        error = ::GetLastError();
        ::SetFileAttributesW(target.c_str(), attributes);
    }
    fail("cannot rename", from + " to " + to, error);
}

bool hard_link(const std::string& existing, const std::string& link)
{
    return ::CreateHardLinkW(system_path(link).c_str(), system_path(existing).c_str(), nullptr) != 0;
}

void sync_folder_of(const std::string&)
{
    // NTFS makes a rename last by itself.
}

std::string link_target(const std::string& path)
{
    // Symbolic links are rare on Windows and need rights to make; a move
    // onto one replaces the link.
    return path;
}

void remove_quietly(const std::string& path) { ::DeleteFileW(system_path(path).c_str()); }

std::vector<std::string> list_directory(const std::string& path)
{
    std::vector<std::string> names;
    const std::string pattern = (path.empty() ? std::string(".") : path) + "\\*";
    WIN32_FIND_DATAW entry {};
    const HANDLE search = ::FindFirstFileW(system_path(pattern).c_str(), &entry);
    if (search == INVALID_HANDLE_VALUE) return names;
    do {
        std::string name = narrow(entry.cFileName);
        if (name != "." && name != "..") names.push_back(std::move(name));
    } while (::FindNextFileW(search, &entry));
    ::FindClose(search);
    return names;
}

bool exists(const std::string& path) { return ::GetFileAttributesW(system_path(path).c_str()) != INVALID_FILE_ATTRIBUTES; }

std::vector<std::string> command_arguments(int argc, const char* const* argv)
{
    int count = 0;
    wchar_t** wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    if (wide == nullptr) return std::vector<std::string>(argv + std::min(argc, 1), argv + argc);
    std::vector<std::string> arguments;
    for (int i = 1; i < count; ++i) arguments.push_back(narrow(wide[i]));
    ::LocalFree(wide);
    return arguments;
}

bool names_tell_case_apart() { return false; }

std::string shown_bytes(std::string_view typed) { return narrow(widen(typed), 950); }

bool shown_names_are_big5() { return true; }

char32_t shown_character(unsigned char lead, unsigned char trail) { return cp950::character_of(lead, trail); }

void prepare_memory()
{
    // The Windows heap is one for the process already.
}

void protect_standard_streams()
{
    for (DWORD which : {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE}) {
        const HANDLE handle = ::GetStdHandle(which);
        if (handle != nullptr && handle != INVALID_HANDLE_VALUE) continue;
        const HANDLE null = ::CreateFileW(L"NUL", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                          nullptr, OPEN_EXISTING, 0, nullptr);
        if (null != INVALID_HANDLE_VALUE) ::SetStdHandle(which, null);
    }
}

bool standard_output_is_terminal() { return is_console(standard_handle(STD_OUTPUT_HANDLE)); }
bool standard_error_is_terminal() { return is_console(standard_handle(STD_ERROR_HANDLE)); }
bool standard_output_is_file() { return ::GetFileType(standard_handle(STD_OUTPUT_HANDLE)) == FILE_TYPE_DISK; }

void write_standard_output(std::string_view bytes) { write_stream(STD_OUTPUT_HANDLE, bytes); }
void write_standard_error(std::string_view bytes) { write_stream(STD_ERROR_HANDLE, bytes); }

std::optional<TerminalSize> terminal_size()
{
    CONSOLE_SCREEN_BUFFER_INFO info {};
    if (!::GetConsoleScreenBufferInfo(standard_handle(STD_OUTPUT_HANDLE), &info)) return std::nullopt;
    const int columns = info.srWindow.Right - info.srWindow.Left + 1;
    const int rows = info.srWindow.Bottom - info.srWindow.Top + 1;
    if (columns <= 0 || rows <= 0) return std::nullopt;
    return TerminalSize {columns, rows};
}

bool enable_terminal_sequences()
{
    const HANDLE handle = standard_handle(STD_OUTPUT_HANDLE);
    DWORD mode = 0;
    if (!::GetConsoleMode(handle, &mode)) return false;
    if ((mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0) return true;
    if (!::SetConsoleMode(handle, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING)) return false;
    previous_console_mode = mode;
    if (!console_mode_changed) std::atexit(restore_console_mode);
    console_mode_changed = true;
    return true;
}

void draw_console_cells(const std::vector<ConsoleCell>& cells, int columns, int cursor_row, int cursor_column)
{
    const HANDLE handle = standard_handle(STD_OUTPUT_HANDLE);
    CONSOLE_SCREEN_BUFFER_INFO info {};
    if (columns <= 0 || !::GetConsoleScreenBufferInfo(handle, &info)) return;
    const int rows = static_cast<int>(cells.size()) / columns;
    const int width = std::min(columns, info.srWindow.Right - info.srWindow.Left + 1);
    const int height = std::min(rows, info.srWindow.Bottom - info.srWindow.Top + 1);
    if (width <= 0 || height <= 0) return;
    std::vector<CHAR_INFO> buffer(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    for (int row = 0; row < height; ++row)
        for (int column = 0; column < width; ++column) {
            const ConsoleCell& cell = cells[static_cast<std::size_t>(row * columns + column)];
            CHAR_INFO& out = buffer[static_cast<std::size_t>(row * width + column)];
            out.Char.UnicodeChar = cell.character <= 0xFFFF ? static_cast<wchar_t>(cell.character) : L'?';
            out.Attributes = static_cast<WORD>((cell.foreground & 15) | ((cell.background & 15) << 4));
            if (cell.first_half) out.Attributes |= COMMON_LVB_LEADING_BYTE;
            if (cell.second_half) out.Attributes |= COMMON_LVB_TRAILING_BYTE;
        }
    SMALL_RECT region {info.srWindow.Left, info.srWindow.Top, static_cast<SHORT>(info.srWindow.Left + width - 1),
                       static_cast<SHORT>(info.srWindow.Top + height - 1)};
    ::WriteConsoleOutputW(handle, buffer.data(), {static_cast<SHORT>(width), static_cast<SHORT>(height)}, {0, 0},
                          &region);
    const int row = std::clamp(cursor_row, 1, height) - 1;
    const int column = std::clamp(cursor_column, 1, width) - 1;
    ::SetConsoleCursorPosition(handle, {static_cast<SHORT>(info.srWindow.Left + column),
                                        static_cast<SHORT>(info.srWindow.Top + row)});
}

// Large pages need a privilege that ordinary accounts lack: nothing to ask for.
void prefer_large_pages(void*, std::size_t) {}

void release_pages(void*, std::size_t) {}

std::string locale_codeset()
{
    // The console is handed UTF-16 made from UTF-8, whatever its code page.
    return "UTF-8";
}

std::string environment(const char* name)
{
    const std::wstring wide_name = widen(name);
    const DWORD needed = ::GetEnvironmentVariableW(wide_name.c_str(), nullptr, 0);
    if (needed == 0) return {};
    std::wstring value(needed, L'\0');
    const DWORD length = ::GetEnvironmentVariableW(wide_name.c_str(), value.data(), needed);
    value.resize(std::min<DWORD>(length, needed));
    return narrow(value);
}

std::uint64_t monotonic_milliseconds() { return ::GetTickCount64(); }

void install_signal_handlers()
{
    // No message boxes for a drive that is not ready: the call fails instead.
    ::SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
    if (finished_event == nullptr) {
        finished_event = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
        std::atexit(note_finished);
    }
    if (stop_event == nullptr) stop_event = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    ::SetConsoleCtrlHandler(on_console_event, TRUE);
}

int pending_interrupt() { return interrupt_signal; }

std::string signal_name(int signal_number)
{
    if (signal_number == interrupt_signal) {
        switch (interrupt_event) {
        case CTRL_C_EVENT: return "Ctrl-C";
        case CTRL_BREAK_EVENT: return "Ctrl-Break";
        case CTRL_CLOSE_EVENT: return "closing the console window";
        case CTRL_LOGOFF_EVENT: return "the user logging off";
        case CTRL_SHUTDOWN_EVENT: return "the system shutting down";
        default: break;
        }
    }
    if (signal_number == SIGINT) return "SIGINT";
    if (signal_number == SIGTERM) return "SIGTERM";
    return "signal " + std::to_string(signal_number);
}

bool take_continued() { return false; }

} // namespace rune::platform
