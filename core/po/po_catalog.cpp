#include "core/po/po_catalog.hpp"

#include "core/base/failure.hpp"
#include "core/base/utf8.hpp"

namespace rune {

namespace {

[[noreturn]] void refuse(const std::string& name, std::size_t line, const std::string& why)
{
    throw Failure("line " + std::to_string(line) + " of " + name + " " + why);
}

bool is_octal(char c) { return c >= '0' && c <= '7'; }
int hex_value(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// A PO file read line by line into its entries.
class CatalogReader {
public:
    explicit CatalogReader(const std::string& name) : name_(name) {}

    void take(std::string_view line, std::size_t number)
    {
        if (line.ends_with('\r')) line.remove_suffix(1);
        while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
        bool obsolete = false;
        if (line.starts_with("#~")) {
            obsolete = true;
            line.remove_prefix(2);
            while (!line.empty() && line.front() == ' ') line.remove_prefix(1);
            if (line.empty() || line.front() == '|') return; // a previous string
        }
        if (line.empty()) {
            if (entry_.has_msgstr) flush();
            return;
        }
        if (!obsolete && line.starts_with("#")) {
            if (entry_.has_msgstr) flush();
            if (line.starts_with("#,")) take_flags(line.substr(2));
            else if (line.starts_with("# ") || line == "#") pending_.comments.emplace_back(line.substr(std::min<std::size_t>(2, line.size())));
            return;
        }
        if (line.starts_with("msgid_plural") || line.starts_with("msgstr["))
            refuse(name_, number, "has a plural entry, which these tools do not use");
        if (line.starts_with("msgctxt")) {
            if (entry_.has_msgstr || entry_.has_msgid) flush();
            start(number, obsolete);
            entry_.entry.context = std::string();
            parse_po_string(line.substr(7), *entry_.entry.context, name_, number);
            continued_ = &*entry_.entry.context;
        } else if (line.starts_with("msgid")) {
            if (entry_.has_msgid) flush();
            if (!entry_.started) start(number, obsolete);
            entry_.has_msgid = true;
            entry_.entry.line = number;
            parse_po_string(line.substr(5), entry_.entry.msgid, name_, number);
            continued_ = &entry_.entry.msgid;
        } else if (line.starts_with("msgstr")) {
            if (!entry_.has_msgid || entry_.has_msgstr) refuse(name_, number, "is not PO: a msgstr without its msgid");
            entry_.has_msgstr = true;
            entry_.entry.msgstr_line = number;
            parse_po_string(line.substr(6), entry_.entry.msgstr, name_, number);
            continued_ = &entry_.entry.msgstr;
        } else if (line.front() == '"' && continued_ != nullptr) {
            parse_po_string(line, *continued_, name_, number);
        } else {
            refuse(name_, number, "is not PO");
        }
    }

    PoCatalog finish()
    {
        flush();
        return std::move(catalog_);
    }

private:
    // The flags of a "#," line, for the next entry.
    void take_flags(std::string_view flags)
    {
        while (!flags.empty()) {
            const std::size_t comma = flags.find(',');
            std::string_view flag = flags.substr(0, comma);
            while (!flag.empty() && flag.front() == ' ') flag.remove_prefix(1);
            while (!flag.empty() && flag.back() == ' ') flag.remove_suffix(1);
            if (flag == "fuzzy") pending_.fuzzy = true;
            else if (!flag.empty()) pending_.flags.emplace_back(flag);
            if (comma == std::string_view::npos) break;
            flags.remove_prefix(comma + 1);
        }
    }
    struct Pending {
        PoEntry entry;
        bool started = false, has_msgid = false, has_msgstr = false;
    };
    void start(std::size_t number, bool obsolete)
    {
        entry_.started = true;
        entry_.entry.obsolete = obsolete;
        entry_.entry.fuzzy = pending_.fuzzy;
        entry_.entry.flags = std::move(pending_.flags);
        entry_.entry.comments = std::move(pending_.comments);
        entry_.entry.line = number;
        pending_ = {};
    }
    void flush()
    {
        if (entry_.has_msgid && entry_.has_msgstr) {
            if (entry_.entry.msgid.empty() && !entry_.entry.context && !entry_.entry.obsolete) catalog_.header = entry_.entry.msgstr;
            else catalog_.entries.push_back(std::move(entry_.entry));
        } else if (entry_.started) {
            refuse(name_, entry_.entry.line, "is not PO: an entry without its msgstr");
        }
        entry_ = {};
        continued_ = nullptr;
    }

    const std::string& name_;
    PoCatalog catalog_;
    Pending entry_;
    PoEntry pending_; // flags and comments before the next entry
    std::string* continued_ = nullptr;
};

} // namespace

// The contents of one "..." with its C escapes, appended to out; the rest
// of the line may only be blanks.
void parse_po_string(std::string_view text, std::string& out, const std::string& name, std::size_t line)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    if (text.empty() || text.front() != '"') refuse(name, line, "is not PO: a string in double quotes was expected");
    std::size_t i = 1;
    for (; i < text.size() && text[i] != '"'; ++i) {
        if (text[i] != '\\') {
            out += text[i];
            continue;
        }
        if (++i == text.size()) break;
        switch (const char c = text[i]) {
        case 'n': out += '\n'; break;
        case 't': out += '\t'; break;
        case 'r': out += '\r'; break;
        case 'a': out += '\a'; break;
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case 'v': out += '\v'; break;
        case '\\': case '"': case '\'': case '?': out += c; break;
        case 'x': {
            int value = 0, digits = 0;
            while (i + 1 < text.size() && hex_value(text[i + 1]) >= 0 && digits < 2) value = value * 16 + hex_value(text[++i]), ++digits;
            if (digits == 0) refuse(name, line, "is not PO: \\x without a digit");
            out += static_cast<char>(value);
            break;
        }
        default:
            if (!is_octal(c)) refuse(name, line, std::string("is not PO: an unknown escape \\") + c);
            int value = c - '0';
            for (int k = 0; k < 2 && i + 1 < text.size() && is_octal(text[i + 1]); ++k) value = value * 8 + (text[++i] - '0');
            out += static_cast<char>(value & 0xFF);
        }
    }
    if (i >= text.size()) refuse(name, line, "is not PO: the string has no closing quote");
    for (++i; i < text.size(); ++i)
        if (text[i] != ' ' && text[i] != '\t') refuse(name, line, "is not PO: something follows the string");
}


void for_each_po_line(std::string_view bytes, const std::string& name, const std::function<void(std::string_view, std::size_t)>& take)
{
    if (bytes.starts_with("\xEF\xBB\xBF")) bytes.remove_prefix(3);
    if (!utf8::inspect(bytes).valid) throw Failure(name + " is not UTF-8 text: save it as UTF-8, as PO editors do");
    std::size_t number = 0;
    for (std::size_t at = 0; at < bytes.size();) {
        const std::size_t end = std::min(bytes.find('\n', at), bytes.size());
        take(bytes.substr(at, end - at), ++number);
        at = end + 1;
    }
}

PoCatalog read_po_catalog(std::string_view bytes, const std::string& name)
{
    CatalogReader reader(name);
    for_each_po_line(bytes, name, [&](std::string_view line, std::size_t number) { reader.take(line, number); });
    return reader.finish();
}

bool is_po_of_texts(std::string_view header) { return header.find(std::string(texts_mark) + "\n") != std::string_view::npos; }

} // namespace rune
