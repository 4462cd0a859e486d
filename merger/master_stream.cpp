#include "merger/master_stream.hpp"

#include "core/base/ascii.hpp"
#include "core/base/word_bytes.hpp"
#include "core/base/work_on_threads.hpp"
#include "core/dictionary/master_index.hpp"
#include "core/dictionary/master_loader.hpp"

#include <algorithm>
#include <bit>
#include <exception>
#include <cstring>

namespace rune {

namespace {

constexpr std::uint32_t none = UINT32_MAX;

// Never 0, which marks a free slot: the tags alone, a byte a slot, tell
// most lines apart from the words asked for.
std::uint8_t tag_of(std::uint64_t hash) { return static_cast<std::uint8_t>((hash >> 56) | 1); }

// A hash of the word, letter case folded, asked of every line of the
// master: a word of up to 16 bytes (nearly all of them) is its first and
// last eight bytes, each mixed by a full product whose halves are folded,
// so every byte reaches every bit and the two products run side by side;
// a longer one takes the hash of all its bytes.
std::uint64_t quick_hash(std::string_view word)
{
    using namespace word_bytes_detail;
    if (word.size() > 16) return word_hash(word);
    std::uint64_t first, last;
    if (word.size() >= 8) {
        std::memcpy(&first, word.data(), 8);
        std::memcpy(&last, word.data() + word.size() - 8, 8);
    } else {
        first = last = tail(word.data(), word.size());
    }
    return mix(upper8(first) ^ (word.size() * multiplier), seed) ^ mix(upper8(last), multiplier);
}

} // namespace

// The slot of the word, or the free slot where it would go.
std::size_t MasterStream::slot_of(std::string_view word) const
{
    const std::uint64_t hash = quick_hash(word);
    const std::uint8_t tag = tag_of(hash);
    std::size_t slot = static_cast<std::size_t>(hash >> 32) & mask_;
    while (tags_[slot] != 0 && (tags_[slot] != tag || !ascii::equal_ignoring_case(words_[slots_[slot]], word)))
        slot = (slot + 1) & mask_;
    return slot;
}

void MasterStream::ask_for(const std::vector<std::string_view>& words)
{
    const std::size_t slots = std::bit_ceil(2 * words.size() + 16);
    slots_.assign(slots, none);
    tags_.assign(slots, 0);
    mask_ = slots - 1;
    for (const std::string_view word : words) {
        if (!MasterIndex::is_key(word)) continue;
        const std::size_t slot = slot_of(word);
        if (slots_[slot] != none) continue;
        slots_[slot] = static_cast<std::uint32_t>(words_.size());
        tags_[slot] = tag_of(quick_hash(word));
        words_.emplace_back(word);
    }
    answers_.resize(words_.size());
}

std::uint32_t MasterStream::asked(std::string_view line) const { return slots_[slot_of(line)]; }

MasterStream::MasterStream(DictionaryReader& reader, const std::vector<std::string_view>& words)
{
    ask_for(words);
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
            const std::uint32_t found = asked(line);
            if (found != none) waiting = &answers_[found];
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

// A part of the master as one thread reads it. Whether its first lines
// match depends on the lines before it only while they are the same word
// as the line before them: that run is kept for join() to decide, and the
// rest (the body) is read as the whole master would read it.
struct MasterStream::Part {
    static constexpr std::size_t longest_run = 4096; // more, and the master is read in one pass
    std::vector<std::string> run;
    bool run_too_long = false;
    std::size_t body_lines = 0;
    std::string first_of_body;                                // the answer a match just before it takes
    std::vector<std::pair<std::uint32_t, std::string>> answers; // the last answer in the body of each word
    std::uint32_t waiting = none;                              // a word matched by the body's last line
    bool last_matched = false, before_last_matched = false;     // of the body's last two lines
    std::string last, before_last;                             // the part's last two lines
    std::size_t lines = 0;
    bool last_line_ended = false;
    bool ended_at_mark = false;
    std::exception_ptr failure;
};

void MasterStream::read_part(const platform::File& file, std::uint64_t begin, std::uint64_t end, bool first, Part& part) const
{
    DictionaryReader reader(file, begin, end);
    std::vector<std::uint32_t> answer_of(words_.size(), none); // in part.answers
    bool in_run = !first, matched = false;
    std::uint32_t waiting = none;
    if (first && !reader.at_end()) reader.read_line(part.last); // the header line, compared with nothing
    while (!reader.at_end()) {
        const std::string_view line = reader.next_line();
        if (in_run) {
            in_run = MasterIndex::is_key(line) && (part.run.empty() || ascii::equal_ignoring_case(part.run.back(), line));
            if (in_run) {
                if (part.run.size() == Part::longest_run) {
                    part.run_too_long = true;
                    return;
                }
                part.run.emplace_back(line);
                part.before_last.swap(part.last);
                part.last.assign(line);
                continue;
            }
            part.first_of_body.assign(line);
        }
        if (waiting != none) {
            if (answer_of[waiting] == none) {
                answer_of[waiting] = static_cast<std::uint32_t>(part.answers.size());
                part.answers.emplace_back(waiting, line);
            } else {
                part.answers[answer_of[waiting]].second.assign(line);
            }
        }
        // The body's first line is no run's: whether it matches depends on it alone.
        const bool match = MasterIndex::is_key(line) && !(matched && ascii::equal_ignoring_case(part.last, line));
        waiting = match ? asked(line) : none;
        part.before_last_matched = matched;
        matched = match;
        ++part.body_lines;
        part.before_last.swap(part.last);
        part.last.assign(line);
    }
    part.waiting = waiting;
    part.last_matched = matched;
    part.lines = reader.lines_read();
    part.last_line_ended = reader.last_line_ended();
    part.ended_at_mark = reader.ended_at_mark();
}

void MasterStream::join(std::vector<Part>& parts)
{
    bool matched = false, matched_before = false;
    std::uint32_t waiting = none;
    const std::string* previous = nullptr;
    const auto answer = [&](const std::string& line) {
        if (waiting != none) answers_[waiting] = line;
    };
    for (Part& part : parts) {
        if (part.lines == 0) {
            if (part.ended_at_mark) break;
            continue;
        }
        for (const std::string& line : part.run) {
            answer(line);
            const bool match = MasterIndex::is_key(line) && !(matched && previous != nullptr && ascii::equal_ignoring_case(*previous, line));
            waiting = match ? asked(line) : none;
            matched_before = matched;
            matched = match;
            previous = &line;
        }
        if (part.body_lines > 0) {
            answer(part.first_of_body);
            for (auto& [word, line] : part.answers) answers_[word] = std::move(line);
            matched_before = part.body_lines > 1 ? part.before_last_matched : matched;
            matched = part.last_matched;
            waiting = part.waiting;
            previous = &part.last;
        }
        // The master's last lines, from this part and the one before where it has one line.
        tail_.lines += part.lines;
        if (part.lines == 1) tail_.before_last = std::move(tail_.last);
        else tail_.before_last = part.before_last;
        tail_.last = part.last;
        previous = &tail_.last;
        tail_.last_line_ended = part.last_line_ended;
        if (part.ended_at_mark) break;
    }
    tail_.empty = tail_.lines == 0;
    tail_.last_waits = matched && tail_.lines > 1;
    tail_.before_last_answered = matched_before && tail_.lines > 2;
}

MasterStream::MasterStream(const platform::File& file, std::uint64_t size, const std::vector<std::string_view>& words,
                           unsigned threads, std::uint64_t smallest_part)
{
    ask_for(words);
    const std::vector<std::uint64_t> starts = threads > 1 ? master_part_starts(file, size, 2 * threads, smallest_part)
                                                          : std::vector<std::uint64_t> {0};
    std::vector<Part> parts(starts.size());
    if (starts.size() > 1) {
        run_on_threads(parts.size(), threads, [&](std::size_t i) {
            try {
                read_part(file, starts[i], i + 1 < starts.size() ? starts[i + 1] : UINT64_MAX, i == 0, parts[i]);
            } catch (...) {
                parts[i].failure = std::current_exception();
            }
        });
    }
    // One part, a failure (met again where one pass meets it) or a long run: one pass.
    if (starts.size() < 2 || std::any_of(parts.begin(), parts.end(), [](const Part& part) { return part.failure || part.run_too_long; })) {
        DictionaryReader reader(file, 0, UINT64_MAX);
        *this = MasterStream(reader, words);
        return;
    }
    join(parts);
}

std::string_view MasterStream::lookup(std::string_view word) const
{
    if (!MasterIndex::is_key(word)) return {};
    const std::uint32_t found = slots_[slot_of(word)];
    return found == none ? std::string_view {} : std::string_view(answers_[found]);
}

} // namespace rune
