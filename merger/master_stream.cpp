#include "merger/master_stream.hpp"

#include "core/base/ascii.hpp"
#include "core/dictionary/master_index.hpp"

namespace rune {

std::size_t MasterStream::FoldedHash::operator()(std::string_view word) const
{
    std::size_t hash = 14695981039346656037ull;
    for (const char c : word) hash = (hash ^ static_cast<unsigned char>(ascii::upper(c))) * 1099511628211ull;
    return hash;
}

bool MasterStream::FoldedEqual::operator()(std::string_view a, std::string_view b) const { return ascii::equal_ignoring_case(a, b); }

MasterStream::MasterStream(DictionaryReader& reader, const std::vector<std::string_view>& words)
{
    for (const std::string_view word : words)
        if (MasterIndex::is_key(word)) words_.emplace_back(word);
    answers_.reserve(words_.size());
    for (const std::string& word : words_) answers_.try_emplace(word);
    if (reader.at_end()) return;
    tail_.empty = false;
    reader.read_line(tail_.last); // the header line, compared with nothing
    // A line matches when it is a key and not the translation of a match of
    // the same key just before it; the line after a match is its
    // translation; a match on the very last line waits and changes nothing.
    bool matched = false, matched_before = false;
    std::string* waiting = nullptr; // the answer the line read next gives
    while (!reader.at_end()) {
        const std::string_view line = reader.next_line();
        if (waiting != nullptr) waiting->assign(line);
        const bool match = MasterIndex::is_key(line) && !(matched && ascii::equal_ignoring_case(tail_.last, line));
        waiting = nullptr;
        if (match) {
            const auto found = answers_.find(line);
            if (found != answers_.end()) waiting = &found->second;
        }
        matched_before = matched;
        matched = match;
        tail_.before_last.swap(tail_.last);
        tail_.last.assign(line);
    }
    tail_.lines = reader.lines_read();
    tail_.last_line_ended = reader.last_line_ended();
    tail_.last_waits = matched && tail_.lines > 1;
    tail_.before_last_answered = matched_before && tail_.lines > 2;
}

std::string_view MasterStream::lookup(std::string_view word) const
{
    if (!MasterIndex::is_key(word)) return {};
    const auto found = answers_.find(word);
    return found == answers_.end() ? std::string_view {} : std::string_view(found->second);
}

} // namespace rune
