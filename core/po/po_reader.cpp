#include "core/po/po_reader.hpp"

#include "core/base/failure.hpp"
#include "core/base/utf8.hpp"
#include "core/dictionary/big5_text.hpp"
#include "core/dictionary/dictionary_format.hpp"
#include "core/po/po_catalog.hpp"

#include <algorithm>

namespace rune {

namespace {

struct Entry {
    std::string msgid, msgstr;
    bool has_msgid = false, has_msgstr = false, fuzzy = false;
    std::size_t line = 0, msgstr_line = 0;
};

[[noreturn]] void refuse(const std::string& name, std::size_t line, const std::string& why)
{
    throw Failure("line " + std::to_string(line) + " of " + name + " " + why);
}

bool is_word(std::string_view word)
{
    return !word.empty() && std::all_of(word.begin(), word.end(), [](char c) { return c >= 0x20 && c <= 0x7E; });
}

// The program the PO file is for, from its header, for a first master's header line.
std::string project_of(std::string_view header)
{
    const std::size_t at = header.find("Project-Id-Version:");
    if (at == std::string_view::npos) return "PO";
    std::string_view value = header.substr(at + 19);
    value = value.substr(0, value.find('\n'));
    while (!value.empty() && value.front() == ' ') value.remove_prefix(1);
    std::string project = big5_from_utf8(value).bytes;
    std::replace_if(project.begin(), project.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20; }, '?');
    return project.empty() ? std::string("PO") : project;
}

} // namespace

bool looks_like_po(std::string_view start)
{
    if (start.starts_with("\xEF\xBB\xBF")) start.remove_prefix(3);
    while (!start.empty() && (start.front() == ' ' || start.front() == '\t' || start.front() == '\r' || start.front() == '\n'))
        start.remove_prefix(1);
    return start.empty() || start.starts_with("#") || start.starts_with("msgid") || start.starts_with("msgctxt");
}

namespace {

// A PO file read line by line, entry by entry.
class PoReader {
public:
    explicit PoReader(const std::string& name) : name_(name) {}

    void take(std::string_view line, std::size_t number);
    FilePairs finish();

private:
    void flush();
    // The entry's pair, its translation checked and converted.
    void take_pair();

    const std::string& name_;
    FilePairs input_;
    std::string header_text_;
    std::vector<std::pair<std::size_t, char32_t>> missing_;
    Entry entry_;
    bool pending_fuzzy_ = false;
    std::string* continued_ = nullptr; // the string a line of quotes goes on
};

void PoReader::take(std::string_view line, std::size_t number)
{
    if (line.ends_with('\r')) line.remove_suffix(1);
    while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
    if (line.empty()) {
        if (entry_.has_msgstr) flush();
        return;
    }
    if (line.starts_with("#~")) { // an obsolete entry: nothing of it counts, nor the comments before it
        pending_fuzzy_ = false;
        return;
    }
    if (line.starts_with("#,")) {
        if (entry_.has_msgstr) flush();
        pending_fuzzy_ = pending_fuzzy_ || line.find("fuzzy") != std::string_view::npos;
        return;
    }
    if (line.starts_with("#")) {
        if (entry_.has_msgstr) flush();
        return;
    }
    if (line.starts_with("msgctxt")) refuse(name_, number, "has a msgctxt (a context), which these tools do not use");
    if (line.starts_with("msgid_plural") || line.starts_with("msgstr["))
        refuse(name_, number, "has a plural entry, which these tools do not use");
    if (line.starts_with("msgid")) {
        if (entry_.has_msgid) flush();
        entry_.has_msgid = true;
        entry_.fuzzy = pending_fuzzy_;
        pending_fuzzy_ = false;
        entry_.line = number;
        parse_po_string(line.substr(5), entry_.msgid, name_, number);
        continued_ = &entry_.msgid;
    } else if (line.starts_with("msgstr")) {
        if (!entry_.has_msgid || entry_.has_msgstr) refuse(name_, number, "is not PO: a msgstr without its msgid");
        entry_.has_msgstr = true;
        entry_.msgstr_line = number;
        parse_po_string(line.substr(6), entry_.msgstr, name_, number);
        continued_ = &entry_.msgstr;
    } else if (line.front() == '"' && continued_ != nullptr) {
        parse_po_string(line, *continued_, name_, number);
    } else {
        refuse(name_, number, "is not PO");
    }
}

void PoReader::flush()
{
    if (entry_.has_msgid && entry_.has_msgstr) {
        if (entry_.msgid.empty()) header_text_ = entry_.msgstr;
        else take_pair();
    }
    entry_ = Entry();
    continued_ = nullptr;
}

void PoReader::take_pair()
{
    if (!is_word(entry_.msgid))
        refuse(name_, entry_.line, "has a msgid that is no word the tools write (printable ASCII on one line)");
    std::string translation;
    if (!entry_.fuzzy && !entry_.msgstr.empty()) {
        if (entry_.msgstr.find('\0') != std::string::npos)
            refuse(name_, entry_.msgstr_line, "has a translation with a NUL byte, which no dictionary holds");
        if (entry_.msgstr.find_first_of("\r\n") != std::string::npos)
            refuse(name_, entry_.msgstr_line, "has a translation with a line end, which no dictionary line can hold");
        // A Ctrl-Z would end the master for every reader; other control bytes are no text.
        if (std::any_of(entry_.msgstr.begin(), entry_.msgstr.end(), [](char c) {
                const auto byte = static_cast<unsigned char>(c);
                return (byte < 0x20 && byte != '\t') || byte == 0x7F;
            }))
            refuse(name_, entry_.msgstr_line, "has a translation with a control byte (a Ctrl-Z, say), which no master may hold");
        const Big5Result big5 = big5_from_utf8(entry_.msgstr);
        for (const Unconvertible& character : big5.missing) missing_.push_back({entry_.msgstr_line, character.code});
        translation = big5.bytes;
    }
    // A msgstr that is its msgid, not fuzzy, keeps the word as it is: decided, not untranslated.
    const bool kept = !translation.empty() && translation == entry_.msgid;
    input_.pairs.push_back({entry_.msgid, translation, entry_.line, kept});
}

FilePairs PoReader::finish()
{
    flush();
    if (!missing_.empty()) {
        std::string list;
        for (std::size_t i = 0; i < missing_.size() && i < 20; ++i)
            list.append(i == 0 ? "" : ", ").append("line " + std::to_string(missing_[i].first) + " " + code_point_name(missing_[i].second));
        if (missing_.size() > 20) list.append(" and " + std::to_string(missing_.size() - 20) + " more");
        throw Failure(name_ + " has characters that code page 950 (Big5) has no form for: " + list + "; replace them");
    }
    input_.header = dictionary_format::header(project_of(header_text_));
    return std::move(input_);
}

} // namespace

FilePairs read_po_input(std::string_view bytes, const std::string& name)
{
    PoReader reader(name);
    for_each_po_line(bytes, name, [&](std::string_view line, std::size_t number) { reader.take(line, number); });
    return reader.finish();
}

} // namespace rune
