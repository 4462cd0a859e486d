#include "core/dictionary/dictionary_input.hpp"

#include "core/base/big5.hpp"
#include "core/base/failure.hpp"
#include "core/base/utf8.hpp"
#include "core/dictionary/dictionary_format.hpp"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace rune {

namespace {

// The lines as a dictionary reader takes them, NUL bytes being refused
// before: CR or CR LF end a line, but a CR right after an LF is data.
class Lines {
public:
    explicit Lines(std::string_view bytes, std::size_t from = 0) : bytes_(bytes), at_(from) {}
    // The next line and where it starts; false after the last.
    bool next(std::string_view& line, std::size_t& start)
    {
        if (at_ >= bytes_.size()) return false;
        start = at_;
        std::size_t i = at_;
        for (;;) {
            const void* found = std::memchr(bytes_.data() + i, '\r', bytes_.size() - i);
            if (found == nullptr) {
                line = bytes_.substr(start);
                at_ = bytes_.size();
                return true;
            }
            i = static_cast<std::size_t>(static_cast<const char*>(found) - bytes_.data());
            if (i > start && bytes_[i - 1] == '\n') { // data
                ++i;
                continue;
            }
            line = bytes_.substr(start, i - start);
            at_ = i + 1 < bytes_.size() && bytes_[i + 1] == '\n' ? i + 2 : i + 1;
            return true;
        }
    }

private:
    std::string_view bytes_;
    std::size_t at_;
};

std::size_t line_at_offset(std::string_view bytes, std::size_t offset)
{
    return 1 + static_cast<std::size_t>(std::count(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(offset), '\r'));
}

bool is_control(unsigned char byte) { return (byte < 0x20 && byte != '\t' && byte != '\r' && byte != '\n') || byte == 0x7F; }
// The bytes of the words the tools write: printable ASCII and the blank.
bool is_word_byte(unsigned char byte) { return byte >= 0x20 && byte <= 0x7E; }

std::string hex(unsigned char byte)
{
    char text[3];
    std::snprintf(text, sizeof text, "%02X", byte);
    return text;
}

[[noreturn]] void refuse(const std::string& name, std::size_t line, const std::string& why)
{
    throw Failure("line " + std::to_string(line) + " of " + name + " " + why);
}

// The first fault of each kind, found in one pass over the lines and
// told in the order of their kinds.
struct Faults {
    std::size_t lf_line = 0;
    std::size_t word_line = 0;
    const char* word_why = nullptr;
    std::size_t control_line = 0; // in a translation
    bool all_utf8 = true;
    std::size_t first_multi_byte = 0;
    std::size_t big5_line = 0;
    std::string_view big5_text;

    // The header line is any text but for its line end.
    void look_at_header(std::string_view line)
    {
        if (line.find('\n') != std::string_view::npos) lf_line = 1;
    }

    void look_at(std::string_view line, std::size_t number, bool is_word)
    {
        if (lf_line == 0 && line.find('\n') != std::string_view::npos) lf_line = number;
        const bool control = std::any_of(line.begin(), line.end(), [](char c) { return is_control(static_cast<unsigned char>(c)); });
        if (is_word) {
            if (word_line != 0) return;
            if (control) word_why = "holds control bytes: it is not a dictionary of these tools";
            else if (line.empty() || !std::all_of(line.begin(), line.end(), [](char c) { return is_word_byte(static_cast<unsigned char>(c)); }))
                word_why = "is not a word the tools write: are the pairs out of step (a line deleted or added)?";
            if (word_why != nullptr) word_line = number;
            return;
        }
        if (control && control_line == 0) control_line = number;
        // ASCII is both; a file whose other bytes all read as UTF-8 is UTF-8,
        // although a short piece of it may also pass for Big5.
        const utf8::Verdict verdict = utf8::inspect(line);
        all_utf8 = all_utf8 && verdict.valid;
        if (verdict.multi_byte && first_multi_byte == 0) first_multi_byte = number;
        if (big5_line == 0 && big5::first_invalid(line) != std::string_view::npos) {
            big5_line = number;
            big5_text = line;
        }
    }

    void refuse_first(const std::string& name) const
    {
        if (lf_line != 0) refuse(name, lf_line, "has an LF line end without CR: save the file with CR LF line ends");
        if (word_line != 0) refuse(name, word_line, word_why);
        if (control_line != 0) refuse(name, control_line, "holds control bytes in a translation, which no master may hold");
        const std::string convert = ": convert the file to Big5 first (iconv -f UTF-8 -t BIG5)";
        if (all_utf8 && first_multi_byte != 0) refuse(name, first_multi_byte, "is UTF-8 text, not Big5" + convert);
        if (big5_line == 0) return;
        const std::size_t bad = big5::first_invalid(big5_text);
        const utf8::Verdict verdict = utf8::inspect(big5_text);
        if (verdict.valid && verdict.multi_byte) refuse(name, big5_line, "is UTF-8 text, not Big5" + convert);
        refuse(name, big5_line,
               "is not Big5 text (byte " + hex(static_cast<unsigned char>(big5_text[bad])) + "h at column " + std::to_string(bad + 1) + ")");
    }
};

} // namespace

namespace {

// The bytes a reader reads of the file, up to a Ctrl-Z that ends it, once
// they begin like a dictionary of these tools and hold no NUL and no LF
// line ends alone.
std::string_view read_as_a_dictionary(std::string_view bytes, const std::string& name)
{
    // A Ctrl-Z ends the file for every reader: as the very last byte (as DOS
    // editors write it) it is the end; with pairs after it, those pairs
    // would be lost without a word.
    if (const std::size_t mark = bytes.find(dictionary_format::end_of_file_mark); mark != std::string_view::npos) {
        if (mark + 1 != bytes.size() && mark != 0)
            refuse(name, line_at_offset(bytes, mark),
                   "holds a Ctrl-Z (1Ah), which ends the file for the tools: the lines after it would be lost");
        bytes = bytes.substr(0, mark);
    }
    if (bytes.empty()) throw Failure("the dictionary " + name + " is empty");
    const std::string start = dictionary_format::header_start();
    if (!bytes.starts_with(start))
        throw Failure(name + " is not a dictionary file (it does not begin with \"" + start + "\")");
    if (const std::size_t nul = bytes.find('\0'); nul != std::string_view::npos)
        refuse(name, line_at_offset(bytes, nul), "holds a NUL byte: it is not a dictionary of these tools");
    if (bytes.find('\r') == std::string_view::npos && bytes.find('\n') != std::string_view::npos)
        throw Failure(name + " has LF line ends but no CR: save it with CR LF line ends (unix2dos)");
    // Pairs are named by where they start.
    if (bytes.size() >= UINT32_MAX) throw Failure(name + " is too large: a dictionary file must be under 4 GiB");
    return bytes;
}

} // namespace

DictionaryPairs::DictionaryPairs(std::string_view bytes, const std::string& name) : bytes_(read_as_a_dictionary(bytes, name))
{
    // Each line is looked at once the next is seen: an empty line at the
    // very end (a final line end added by an editor) is no word.
    Faults faults;
    Lines lines(bytes_);
    std::string_view line, pending;
    std::size_t at = 0, count = 0;
    lines.next(header_, at);
    faults.look_at_header(header_);
    count = 1;
    bool has_pending = false;
    while (lines.next(line, at)) {
        if (has_pending) faults.look_at(pending, count, count % 2 == 0);
        pending = line;
        has_pending = true;
        ++count;
    }
    if (has_pending && !(count % 2 == 0 && pending.empty())) faults.look_at(pending, count, count % 2 == 0);
    else if (has_pending) --count;
    faults.refuse_first(name);
    pairs_ = (count - 1) / 2;
    lone_words_ = count % 2 == 0 ? 1 : 0;

    line_marks_.reserve(bytes_.size() / mark_spacing + 1);
    std::uint32_t ends = 0;
    for (std::size_t block = 0; block < bytes_.size(); block += mark_spacing) {
        line_marks_.push_back(ends);
        const std::string_view piece = bytes_.substr(block, mark_spacing);
        ends += static_cast<std::uint32_t>(std::count(piece.begin(), piece.end(), '\r'));
    }
}

void DictionaryPairs::for_each(const std::function<void(std::uint32_t, const PairView&)>& visit) const
{
    Lines lines(bytes_);
    std::string_view word, translation;
    std::size_t at = 0, ignored = 0;
    lines.next(word, at); // the header
    for (std::size_t pair = 0; pair < pairs_; ++pair) {
        lines.next(word, at);
        lines.next(translation, ignored);
        visit(static_cast<std::uint32_t>(at), {word, translation, own_words_kept_ && translation == word});
    }
}

PairView DictionaryPairs::at(std::uint32_t id) const
{
    Lines lines(bytes_, id);
    std::string_view word, translation;
    std::size_t ignored = 0;
    lines.next(word, ignored);
    lines.next(translation, ignored);
    return {word, translation, own_words_kept_ && translation == word};
}

std::size_t DictionaryPairs::line_of(std::uint32_t id) const
{
    // Every CR ends a line: an LF within a line is refused.
    const std::size_t block = id / mark_spacing;
    const std::string_view piece = bytes_.substr(block * mark_spacing, id - block * mark_spacing);
    return 1 + line_marks_[block] + static_cast<std::size_t>(std::count(piece.begin(), piece.end(), '\r'));
}

FilePairs read_dictionary_input(std::string_view bytes, const std::string& name)
{
    const DictionaryPairs pairs(bytes, name);
    FilePairs input;
    input.header = std::string(pairs.header());
    input.pairs.reserve(pairs.size());
    std::size_t line = 2;
    pairs.for_each([&](std::uint32_t, const PairView& pair) {
        input.pairs.push_back({std::string(pair.word), std::string(pair.translation), line});
        line += 2;
    });
    input.lone_words = pairs.lone_words();
    return input;
}

FilePairList::FilePairList(const FilePairs& input) : input_(input)
{
    if (input.pairs.size() >= UINT32_MAX) throw Failure("the file has too many pairs to group");
}

void FilePairList::for_each(const std::function<void(std::uint32_t, const PairView&)>& visit) const
{
    for (std::size_t i = 0; i < input_.pairs.size(); ++i) visit(static_cast<std::uint32_t>(i), at(static_cast<std::uint32_t>(i)));
}

PairView FilePairList::at(std::uint32_t id) const
{
    const InputPair& pair = input_.pairs[id];
    return {pair.word, pair.translation, pair.kept};
}

} // namespace rune
