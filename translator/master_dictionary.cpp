#include "translator/master_dictionary.hpp"

#include "core/dictionary_format.hpp"
#include "core/dictionary_reader.hpp"
#include "core/failure.hpp"
#include "core/interrupt.hpp"
#include "core/name_resolution.hpp"

namespace rune {

namespace {

// What the bytes of a master say about how it was saved.
struct Encoding {
    bool utf16_mark = false;
    bool multi_byte_utf8 = false;
    bool valid_utf8 = true;
    bool has_cr = false;
    bool has_lf = false;
};

Encoding inspect(const platform::File& file)
{
    Encoding found;
    std::string buffer(64 * 1024, '\0');
    int continuation = 0; // bytes still due in the current UTF-8 character
    bool first = true;
    for (std::uint64_t offset = 0;;) {
        stop_if_interrupted();
        const std::size_t got = platform::read_at(file, offset, buffer.data(), buffer.size());
        if (got == 0) break;
        offset += got;
        if (first && got >= 2) {
            const auto a = static_cast<unsigned char>(buffer[0]), b = static_cast<unsigned char>(buffer[1]);
            found.utf16_mark = (a == 0xFF && b == 0xFE) || (a == 0xFE && b == 0xFF);
        }
        first = false;
        for (std::size_t i = 0; i < got; ++i) {
            const auto byte = static_cast<unsigned char>(buffer[i]);
            if (byte == '\r') found.has_cr = true;
            if (byte == '\n') found.has_lf = true;
            if (!found.valid_utf8) continue;
            if (continuation > 0) {
                if ((byte & 0xC0) != 0x80) found.valid_utf8 = false;
                --continuation;
            } else if (byte >= 0x80) {
                found.multi_byte_utf8 = true;
                continuation = byte >= 0xF0 && byte <= 0xF4 ? 3 : byte >= 0xE0 && byte <= 0xEF ? 2
                                                              : byte >= 0xC2 && byte <= 0xDF   ? 1
                                                                                               : -1;
                if (continuation < 0) found.valid_utf8 = false;
            }
        }
    }
    if (continuation != 0) found.valid_utf8 = false;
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

MasterDictionary MasterDictionary::check()
{
    std::string path = resolve_name(dictionary_format::master_file_name);
    if (!platform::exists(path)) throw Failure("no master dictionary " + path + " in the current folder");
    platform::File file = platform::open_for_reading(path);
    if (platform::kind(file) != platform::FileKind::regular) throw Failure("the master dictionary " + path + " is not a file");
    if (platform::file_length(file) == 0) throw Failure("the master dictionary " + path + " is empty");
    MasterDictionary master(path, platform::identity(file));
    const Encoding encoding = inspect(file);
    file.close();
    if (encoding.utf16_mark)
        master.warnings_.push_back(path + " begins with a UTF-16 byte-order mark: save it as Big5 text with CR LF line ends");
    else if (encoding.valid_utf8 && encoding.multi_byte_utf8)
        master.warnings_.push_back(path + " is UTF-8 text with multi-byte characters: the dictionary file is Big5, "
                                          "so its translations would be copied as UTF-8");
    if (encoding.has_lf && !encoding.has_cr)
        master.warnings_.push_back(path + " has LF line ends but no CR: it reads as one header line, so no word can match");
    return master;
}

std::size_t MasterDictionary::lines() const { return index_ ? index_->lines() : lines_after_header(path_); }

std::string_view MasterDictionary::lookup(std::string_view word)
{
    if (!index_) {
        platform::File file = platform::open_for_reading(path_);
        // Replaced by a FIFO or a device since the check: nothing to wait for.
        if (platform::kind(file) != platform::FileKind::regular)
            throw Failure("the master dictionary " + path_ + " is no longer a file");
        const std::uint64_t size = platform::file_length(file);
        DictionaryReader reader(std::move(file));
        index_.emplace(reader, size);
    }
    return index_->lookup(word);
}

} // namespace rune
