// Windows side of the program runner: CreateProcessW with the standard
// handles given, arguments quoted as the C runtime splits them.
#include "tests/support/tool_runner.hpp"

#include <windows.h>

#include <algorithm>
#include <stdexcept>

namespace rune::testing {

namespace {

std::wstring widen(std::string_view utf8)
{
    // MultiByteToWideChar treats a length of 0 as an error, so empty text is answered here.
    // Otherwise the first call only measures and the second converts.
    if (utf8.empty()) return {};
    const int length = ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), length);
    return wide;
}

// One argument as CommandLineToArgvW reads it back.
void append_quoted(const std::wstring& argument, std::wstring& line)
{
    if (!line.empty()) line += L' ';
    // Backslashes are ordinary characters unless a quote follows, so such an argument goes in
    // unchanged. An empty one needs the quotes, or it would vanish from the command line.
    if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
        line += argument;
        return;
    }
    line += L'"';
    std::size_t backslashes = 0;
    for (wchar_t c : argument) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        // Backslashes are held back until the next character is known. One before a quote becomes
        // three: two read back as the backslash, the third escapes the quote. Before any other
        // character the count stays as it was.
        line.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
        backslashes = 0;
        line += c;
    }
    // The closing quote follows, so trailing backslashes are doubled: the one at the end of "C:\my
    // dir\" becomes two, and the quote still closes the argument.
    line.append(backslashes * 2, L'\\');
    line += L'"';
}

// This process's environment with the given variables set, sorted as the
// system keeps it.
std::wstring environment_block(const std::vector<std::string>& variables)
{
    std::vector<std::wstring> entries;
    wchar_t* own = ::GetEnvironmentStringsW();
    // The block is a run of zero-terminated strings closed by an empty one, so each step skips the
    // text and its zero.
    for (const wchar_t* entry = own; entry != nullptr && *entry != L'\0'; entry += std::wcslen(entry) + 1)
        entries.emplace_back(entry);
    ::FreeEnvironmentStringsW(own);
    auto name_of = [](const std::wstring& entry) {
        // The search starts at index 1 because Windows keeps entries such as "=C:=C:\work", whose
        // name begins with an equals sign. Upper case makes names compare without regard to case.
        std::wstring name = entry.substr(0, entry.find(L'=', 1));
        std::transform(name.begin(), name.end(), name.begin(), ::towupper);
        return name;
    };
    for (const std::string& variable : variables) {
        const std::wstring wide = widen(variable);
        // Drops the entry of the same name first, so "Path=x" replaces "PATH=y", and of two given
        // values the later one stays.
        std::erase_if(entries, [&](const std::wstring& entry) { return name_of(entry) == name_of(wide); });
        entries.push_back(wide);
    }
    std::sort(entries.begin(), entries.end(), [&](const auto& a, const auto& b) { return name_of(a) < name_of(b); });
    std::wstring block;
    for (const std::wstring& entry : entries) block.append(entry).push_back(L'\0');
    // This second zero in a row marks the end of the block.
    block.push_back(L'\0');
    return block;
}

HANDLE inheritable_file(const std::filesystem::path& path)
{
    // The handle must be inheritable for the child to use it as a standard stream. Sharing for
    // reading lets output() open the file while the program still writes to it.
    SECURITY_ATTRIBUTES inherit {sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    const HANDLE handle = ::CreateFileW(path.wstring().c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                        &inherit, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) throw std::runtime_error("cannot create " + path.string());
    return handle;
}

} // namespace

RunningTool::RunningTool(const std::string& program, const std::vector<std::string>& arguments,
                         const std::filesystem::path& directory, const RunOptions& options)
    : output_kind_(options.output)
{
    // Refused before any file or process is made, instead of running without the limit.
    if (options.file_size_limit != 0) throw std::runtime_error("no file size limit on Windows");
    std::wstring command_line;
    append_quoted(widen(program), command_line);
    for (const std::string& argument : arguments) append_quoted(widen(argument), command_line);
    std::wstring environment = environment_block(options.environment);

    const HANDLE errors = inheritable_file(output_dir_ / "stderr");
    HANDLE output = nullptr;
    HANDLE read_end = nullptr;
    switch (options.output) {
    case RunOptions::Output::closed: break;
    case RunOptions::Output::file:
    case RunOptions::Output::file_with_errors: output = inheritable_file(output_dir_ / "stdout"); break;
    case RunOptions::Output::pipe:
    case RunOptions::Output::broken_pipe: {
        // Both ends start out inheritable, then the read end loses that: a child holding it would
        // keep its own pipe from ever breaking.
        SECURITY_ATTRIBUTES inherit {sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
        if (!::CreatePipe(&read_end, &output, &inherit, 0)) throw std::runtime_error("CreatePipe failed");
        ::SetHandleInformation(read_end, HANDLE_FLAG_INHERIT, 0);
        break;
    }
    }
    STARTUPINFOW startup {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    // With STARTF_USESTDHANDLES set, the handles left null give the program no such stream;
    // standard input is null in every case.
    if (!options.close_all_standard_streams) {
        startup.hStdOutput = output;
        startup.hStdError = options.output == RunOptions::Output::file_with_errors ? output : errors;
    }
    PROCESS_INFORMATION process {};
    // CreateProcessW may write into the command line, hence the modifiable buffer. The flag says
    // that the environment block is in wide characters.
    const BOOL started = ::CreateProcessW(nullptr, command_line.data(), nullptr, nullptr, TRUE, CREATE_UNICODE_ENVIRONMENT,
                                          environment.data(), directory.wstring().c_str(), &startup, &process);
    ::CloseHandle(errors);
    // The child has its own copy by now. An open write end here would keep the reads in wait()
    // from ending.
    if (output != nullptr) ::CloseHandle(output);
    // A program that cannot be started throws here, while on POSIX a failed execve shows up as
    // status 127.
    if (!started) {
        if (read_end != nullptr) ::CloseHandle(read_end);
        throw std::runtime_error("cannot start " + program);
    }
    ::CloseHandle(process.hThread);
    process_ = process.hProcess;
    process_id_ = process.dwProcessId;
    // For a broken pipe nobody reads: every write of the program fails.
    if (options.output == RunOptions::Output::pipe) pipe_ = read_end;
    else if (read_end != nullptr) ::CloseHandle(read_end);
}

RunningTool::~RunningTool()
{
    if (pipe_ != nullptr) ::CloseHandle(pipe_);
    if (process_ != nullptr) {
        // The exit code 137 matches 128 + SIGKILL on POSIX. TerminateProcess does not wait for the
        // end, so the wait after it makes sure the program has let go of its files before
        // output_dir_ is destroyed.
        if (!waited_) {
            ::TerminateProcess(process_, 137);
            ::WaitForSingleObject(process_, INFINITE);
        }
        ::CloseHandle(process_);
    }
}

bool RunningTool::ended_within(int milliseconds)
{
    // The process handle stays open, so wait() can still ask for the exit code afterwards.
    if (::WaitForSingleObject(process_, static_cast<DWORD>(milliseconds)) != WAIT_OBJECT_0) return false;
    waited_ = true;
    return true;
}

RunResult RunningTool::wait()
{
    std::string piped;
    // Read to the end before waiting for the process, which could otherwise block for good on a
    // full pipe.
    if (pipe_ != nullptr) {
        char buffer[65536];
        DWORD got = 0;
        while (::ReadFile(pipe_, buffer, sizeof buffer, &got, nullptr) && got > 0) piped.append(buffer, got);
        ::CloseHandle(pipe_);
        pipe_ = nullptr;
    }
    ::WaitForSingleObject(process_, INFINITE);
    waited_ = true;
    DWORD code = 0;
    ::GetExitCodeProcess(process_, &code);
    RunResult result;
    // Codes above the range of int turn negative: 0xC0000005, an access violation, becomes
    // -1073741819.
    result.status = static_cast<int>(code);
    result.output = output_kind_ == RunOptions::Output::pipe ? piped : output();
    result.errors = errors();
    return result;
}

} // namespace rune::testing
