#include "translator/master_dictionary.hpp"

#include "core/base/failure.hpp"
#include "core/base/utf8.hpp"
#include "core/dictionary/dictionary_format.hpp"
#include "core/dictionary/dictionary_reader.hpp"
#include "core/platform/interrupt.hpp"
#include "core/platform/name_resolution.hpp"
#include "core/platform/whole_file.hpp"
#include "core/scan/threaded_scan.hpp"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include <system_error>

namespace rune {

namespace {

// What the bytes of a master say about how it was saved.
struct Encoding {
    bool utf16_mark = false;
    bool multi_byte_utf8 = false;
    bool valid_utf8 = true;
    bool has_cr = false;
    bool has_lf = false;
    bool header = false; // begins like a dictionary of the tools
};

// The first byte of 80h or above in text from `from` on, or text.size().
std::size_t first_non_ascii(std::string_view text, std::size_t from)
{
    constexpr std::uint64_t high_bits = 0x8080808080808080u;
    std::size_t i = from;
    for (std::uint64_t eight = 0; i + 8 <= text.size(); i += 8) {
        std::memcpy(&eight, text.data() + i, 8);
        if ((eight & high_bits) != 0) break;
    }
    while (i < text.size() && static_cast<unsigned char>(text[i]) < 0x80) ++i;
    return i;
}

// Whether the bytes are the start of a UTF-8 character of more bytes than
// there are, so the next buffer may complete it.
bool cut_at_end(std::string_view start)
{
    const auto lead = static_cast<unsigned char>(start[0]);
    const std::size_t length = lead >= 0xF0 && lead <= 0xF4 ? 4 : lead >= 0xE0 && lead < 0xF0 ? 3 : lead >= 0xC2 && lead < 0xE0 ? 2 : 0;
    if (start.size() >= length) return false;
    return std::all_of(start.begin() + 1, start.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; });
}

Encoding inspect(const platform::File& file)
{
    Encoding found;
    std::string buffer(64 * 1024, '\0');
    std::string pending; // the first bytes of a character the buffer's end cut
    bool first = true;
    // Nothing more can change once a CR was seen and the bytes are not UTF-8.
    for (std::uint64_t offset = 0; !(found.has_cr && !found.valid_utf8);) {
        stop_if_interrupted();
        const std::size_t got = platform::read_at(file, offset, buffer.data(), buffer.size());
        if (got == 0) break;
        offset += got;
        if (first) found.header = std::string_view(buffer.data(), got).starts_with(dictionary_format::header_start());
        if (first && got >= 2) {
            const auto a = static_cast<unsigned char>(buffer[0]), b = static_cast<unsigned char>(buffer[1]);
            found.utf16_mark = (a == 0xFF && b == 0xFE) || (a == 0xFE && b == 0xFF);
        }
        first = false;
        const std::string_view bytes(buffer.data(), got);
        if (!found.has_cr) found.has_cr = bytes.find('\r') != std::string_view::npos;
        if (!found.has_lf) found.has_lf = bytes.find('\n') != std::string_view::npos;
        // A Big5 master stops being UTF-8 at its first Chinese character;
        // one without any is read to its end, so ASCII goes by in words.
        std::size_t i = 0;
        if (!pending.empty()) {
            // The character the last buffer's end cut, with its other bytes.
            const std::string joined = pending + std::string(bytes.substr(0, 4 - pending.size()));
            const utf8::Decoded decoded = utf8::decode_multi_byte(joined, 0);
            if (decoded.length <= pending.size()) found.valid_utf8 = false;
            else i = decoded.length - pending.size();
            pending.clear();
        }
        while (i < got && found.valid_utf8) {
            i = first_non_ascii(bytes, i);
            if (i == got) break;
            found.multi_byte_utf8 = true;
            const utf8::Decoded decoded = utf8::decode_multi_byte(bytes, i);
            if (decoded.length != 0) {
                i += decoded.length;
            } else if (cut_at_end(bytes.substr(i))) {
                pending = bytes.substr(i);
                break;
            } else {
                found.valid_utf8 = false;
            }
        }
    }
    if (!pending.empty()) found.valid_utf8 = false;
    return found;
}

std::size_t lines_after_header(const std::string& path)
{
    std::string line;
    std::size_t lines = 0;
    try {
        DictionaryReader reader(platform::open_for_reading(path));
        reader.read_line(line);
        while (!reader.at_end()) {
            reader.read_line(line);
            ++lines;
        }
    } catch (const Failure&) {
        // Gone or unreadable since the check: the lines read so far.
    }
    return lines;
}

} // namespace

void MasterDictionary::read_and_index(const std::string& path, Build& build)
{
    try {
        platform::File file = platform::open_for_reading(path);
        // Replaced by a FIFO or a device since the check: nothing to wait for.
        if (platform::kind(file) != platform::FileKind::regular)
            throw Failure("the master dictionary " + path + " is no longer a file");
        const std::uint64_t size = platform::file_length(file);
        // A large master is read and indexed in parts at once, by up to eight
        // threads besides those of the scan; a smaller one by a thread a MiB,
        // as more would only take the processors from the scan.
        constexpr std::uint64_t bytes_a_thread = 1 << 20;
        const auto wanted = static_cast<unsigned>(std::clamp<std::uint64_t>(size / bytes_a_thread, 1, 8));
        const unsigned threads = std::min(scan_threads_for_this_machine().count, wanted);
        build.index.emplace(file, size, &build.cancelled, threads);
    } catch (...) {
        build.failure = std::current_exception();
    }
    build.done.store(true, std::memory_order_release);
}

MasterDictionary MasterDictionary::check()
{
    std::string path = resolve_name(dictionary_format::master_file_name);
    platform::File file =
        platform::open_regular_file(path, "master dictionary", "no master dictionary " + path + " in the current folder");
    const std::uint64_t size = platform::file_length(file);
    if (size == 0) throw Failure("the master dictionary " + path + " is empty");
    MasterDictionary master(path, platform::identity(file));
    master.size_ = size;
    const Encoding encoding = inspect(file);
    file.close();
    if (encoding.utf16_mark)
        master.warnings_.push_back(path + " begins with a UTF-16 byte-order mark: save it as Big5 text with CR LF line ends");
    else if (encoding.valid_utf8 && encoding.multi_byte_utf8)
        master.warnings_.push_back(path + " is UTF-8 text with multi-byte characters: the dictionary file is Big5, "
                                          "so its translations would be copied as UTF-8; convert it: iconv -f UTF-8 "
                                          "-t BIG5 " + path + " > big5.txt && mv big5.txt " + path);
    else if (!encoding.header)
        master.warnings_.push_back("the first line of " + path + " is not a dictionary header (" +
                                   dictionary_format::header_start() + "...): it is taken as the header, so its "
                                   "pair is never looked up");
    if (encoding.has_lf && !encoding.has_cr)
        master.warnings_.push_back(path + " has LF line ends but no CR: it reads as one header line, so no word can match");
    master.build_ = std::make_unique<Build>();
    try {
        master.build_->thread = std::thread(read_and_index, master.path_, std::ref(*master.build_));
        master.build_->threaded = true;
    } catch (...) { // no thread, or no memory for one
        // Read at the first lookup instead.
    }
    return master;
}

MasterDictionary::~MasterDictionary()
{
    if (build_ && build_->thread.joinable()) {
        build_->cancelled = true;
        build_->thread.join();
    }
}

const MasterIndex& MasterDictionary::index()
{
    if (build_->thread.joinable()) build_->thread.join();
    else if (!build_->index && !build_->failure) read_and_index(path_, *build_); // no thread could be started
    if (build_->failure) std::rethrow_exception(build_->failure);
    return *build_->index;
}

std::size_t MasterDictionary::lines()
{
    try {
        return index().lines();
    } catch (const Failure&) {
        return lines_after_header(path_);
    }
}

std::string_view MasterDictionary::lookup(std::string_view word) { return index().lookup(word); }

} // namespace rune
