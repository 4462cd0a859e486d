#include "core/dictionary/dictionary_writer.hpp"

#include "core/base/ascii.hpp"
#include "core/base/failure.hpp"
#include "core/dictionary/backup_name.hpp"
#include "core/dictionary/dictionary_format.hpp"
#include "core/dictionary/dictionary_reader.hpp"
#include "core/dictionary/file_aside.hpp"
#include "core/platform/interrupt.hpp"
#include "core/platform/name_resolution.hpp"

#include <algorithm>
#include <utility>

namespace rune {

namespace {
constexpr std::size_t buffer_size = 64 * 1024;
// Pairs held while an old dictionary is emptied aside: more than a run
// writes in the time that takes.
constexpr std::size_t most_held_while_starting = 2 << 20;

// The backup of a dictionary: its name with the extension .BAK (WORDS.DIC
// as WORDS.BAK), or .BAK added where that is the name itself.
std::string backup_name(const std::string& path)
{
    const std::size_t folder = path.find_last_of("/\\");
    const std::size_t dot = path.rfind('.');
    const std::string stem = dot == std::string::npos || (folder != std::string::npos && dot < folder) ? path : path.substr(0, dot);
    std::string backup = resolve_name(stem + ".BAK");
    if (ascii::equal_ignoring_case(backup, path)) backup = resolve_name(path + ".BAK");
    return backup;
}

// Pairs whose second line is neither empty nor the word again, and that
// the judge, where there is one, takes for work. Nothing when the file
// cannot be read as pairs to its end (a line too long for a reader): then
// it is kept all the same.
std::optional<std::size_t> translated_pairs(const platform::File& file, const DictionaryWriter::WorkJudge& is_work = {})
{
    DictionaryReader reader(file, 0, UINT64_MAX);
    std::size_t translated = 0;
    try {
        if (!reader.at_end()) reader.read_line();
        std::string word, translation;
        while (!reader.at_end()) {
            reader.read_line(word);
            if (reader.at_end()) break;
            reader.read_line(translation);
            if (!translation.empty() && translation != word && (!is_work || is_work(word, translation))) ++translated;
        }
    } catch (const Failure&) {
        stop_if_interrupted(); // a stop is no reason to keep a copy
        return std::nullopt;
    }
    return translated;
}

[[noreturn]] void refuse(const std::string& path, const std::string& why)
{
    throw Failure("refusing to write " + path + ": " + why);
}
} // namespace

bool holds_something_else(const platform::File& file)
{
    const std::string start = dictionary_format::header_start();
    std::string first(start.size(), '\0');
    first.resize(platform::read_at(file, 0, first.data(), first.size()));
    return !first.empty() && first != start;
}

std::optional<ProtectedFile> existing_master()
{
    const std::string path = resolve_name(dictionary_format::master_file_name);
    if (auto identity = platform::identity_of(path)) return ProtectedFile {*identity, "the master dictionary", path};
    return std::nullopt;
}

DictionaryWriter::DictionaryWriter(const std::string& path, std::string_view header,
                                   const std::vector<ProtectedFile>& protected_files)
    : created_(!platform::exists(path)), file_(platform::open_for_writing(path)), protected_files_(protected_files)
{
    try {
        check_and_begin(path, header);
    } catch (...) {
        // Refused, or out of memory: a file made for it goes again.
        try {
            remove_if_made_empty();
        } catch (...) {
        }
        throw;
    }
}

void DictionaryWriter::check_and_begin(const std::string& path, std::string_view header)
{
    if (const std::string_view name = masters_file(path); !name.empty())
        refuse(path, name == dictionary_format::master_backup_name ? std::string("it is the master's backup, the only copy of the previous master")
                                                                   : "it is the master's file " + std::string(name));
    const platform::FileId identity = platform::identity(file_);
    for (const ProtectedFile& file : protected_files_)
        if (file.identity == identity) refuse(path, "it is " + std::string(file.what) + " " + file.name);
    // Devices such as /dev/null are written as they are.
    regular_ = platform::kind(file_) == platform::FileKind::regular;
    if (regular_) {
        if (holds_something_else(file_))
            refuse(path, "it is not a dictionary file (it does not begin with \"" + dictionary_format::header_start() +
                             "\")");
        if (!platform::lock_exclusively(file_)) {
            created_ = false; // made by the run that holds it, at the same moment
            refuse(path, "in use by another run");
        }
    }
    buffer_.reserve(buffer_size);
    spare_.reserve(buffer_size);
    buffer_.append(header).append(dictionary_format::line_end);
    pair_ends_.push_back(buffer_.size());
}

std::optional<std::string> DictionaryWriter::start()
{
    begin();
    // Given once, also when a write had to wait for the start.
    return std::exchange(start_note_, std::nullopt);
}

void DictionaryWriter::begin()
{
    if (starting_) {
        finish_start();
    } else if (!started_ && !start_failed_) {
        start_note_ = empty_old_dictionary();
        started_ = true;
        write_out();
    }
}

std::optional<std::string> DictionaryWriter::empty_old_dictionary()
{
    if (!regular_) return std::nullopt;
    stop_if_interrupted();
    std::optional<std::string> note = keep_translations();
    stop_if_interrupted();
    platform::truncate(file_, 0);
    return note;
}

void DictionaryWriter::start_aside()
{
    if (started_ || starting_ || start_failed_ || !regular_ || platform::file_length(file_) == 0) {
        begin();
        return;
    }
    // Room for the pairs held meanwhile, had at once: a buffer doubling its
    // way up would leave the memory of each step behind.
    buffer_.reserve(most_held_while_starting + buffer_size);
    // Only the old file is touched there; this thread keeps to the buffer.
    starting_.emplace([this] { return empty_old_dictionary(); });
}

void DictionaryWriter::finish_start()
{
    try {
        start_note_ = std::move(starting_->result());
    } catch (...) {
        starting_.reset();
        start_failed_ = true;
        throw;
    }
    starting_.reset();
    started_ = true;
    write_out();
    // The held pairs are out: their room goes back.
    std::string().swap(spare_);
    spare_.reserve(buffer_size);
    std::vector<std::size_t>().swap(spare_pair_ends_);
}

void DictionaryWriter::check_backup_name(const std::string& backup) const
{
    const auto identity = platform::identity_of(backup);
    if (!identity) return;
    if (*identity == platform::identity(file_)) refuse(backup, "it is the dictionary itself");
    for (const ProtectedFile& file : protected_files_)
        if (file.identity == *identity) refuse(backup, "it is " + std::string(file.what) + " " + file.name);
    platform::File existing = platform::open_for_reading(backup);
    if (platform::kind(existing) != platform::FileKind::regular) refuse(backup, "it is not a file");
    if (holds_something_else(existing))
        refuse(backup, "it is not a dictionary file (it does not begin with \"" + dictionary_format::header_start() + "\")");
}

std::optional<std::string> DictionaryWriter::keep_translations()
{
    if (platform::file_length(file_) == 0) return std::nullopt;
    const std::optional<std::size_t> translated = translated_pairs(file_);
    if (translated == 0) return std::nullopt;

    // A backup that holds work of its own is never replaced: the next free name is taken.
    const std::string backup = backup_name_for(backup_name(file_.name()), [&](const std::string& path) {
        check_backup_name(path);
        return translated_pairs(platform::open_for_reading(path)) != 0;
    });
    replace_with_copy(backup, file_, {.may_replace = [&](const std::string& path) { check_backup_name(path); }});
    backup_ = backup;
    if (!translated) return file_.name() + " could not be read as pairs to its end; the previous file is " + backup;
    return file_.name() + " held " + std::to_string(*translated) + " translated pairs; the previous file is " + backup;
}

std::optional<std::string> DictionaryWriter::settle_backup(const WorkJudge& is_work)
{
    if (backup_.empty()) return std::nullopt;
    const std::string backup = std::exchange(backup_, {});
    const auto identity = platform::identity_of(backup);
    if (!identity) return std::nullopt;
    const std::optional<std::size_t> work = translated_pairs(platform::open_for_reading(backup), is_work);
    if (work == 0) {
        // Every translation it held is made again by this run.
        platform::remove_quietly(backup);
        return std::nullopt;
    }
    if (!work) return file_.name() + " could not be read as pairs to its end; the previous file is " + backup;
    return file_.name() + " held " + std::to_string(*work) + " translated pairs; the previous file is " + backup;
}

DictionaryWriter::~DictionaryWriter()
{
    if (starting_) {
        try {
            starting_->result();
            started_ = true;
        } catch (...) {
            start_failed_ = true;
        }
        starting_.reset();
    }
    if (!file_.is_open()) return;
    try {
        // A writer never started, or whose start failed, leaves the file as it was.
        if (!start_failed_ && (started_ || lines_ != 0)) {
            // Only complete pairs: a word line whose lookup failed, or a
            // pair cut short by a failed allocation, goes.
            buffer_.resize(pair_ends_.empty() ? 0 : pair_ends_.back());
            if (!buffer_.empty() || !started_) write_out();
            if (regular_ && platform::file_length(file_) > complete_) platform::truncate(file_, complete_);
        }
        // A file the run made and could not even give its header goes too.
        if (regular_) remove_if_made_empty();
    } catch (...) {
        // Already on the failure path; nothing more can be saved.
    }
}

void DictionaryWriter::remove_if_made_empty()
{
    if (!created_ || !file_.is_open() || platform::file_length(file_) != 0) return;
    platform::File made = std::move(file_);
    try {
        made.close(); // the name stays, with nothing more to allocate
    } catch (const Failure&) {
    }
    platform::remove_quietly(made.name());
}

void DictionaryWriter::append_pair(std::string& to, std::string_view first, std::string_view second)
{
    to.append(first).append(dictionary_format::line_end).append(second).append(dictionary_format::line_end);
}

void DictionaryWriter::write_pair(std::string_view first, std::string_view second)
{
    append_pair(buffer_, first, second);
    lines_ += 2;
    pair_ends_.push_back(buffer_.size());
    if (buffer_.size() >= buffer_size) write_out_unless_starting();
}

void DictionaryWriter::write_out_unless_starting()
{
    if (!starting_ || starting_->done() || buffer_.size() >= most_held_while_starting)
        write_out();
}

void DictionaryWriter::write_pairs(std::string_view pairs, std::span<const std::uint32_t> ends)
{
    const std::size_t start = buffer_.size();
    buffer_.append(pairs);
    lines_ += 2 * ends.size();
    for (std::uint32_t end : ends) pair_ends_.push_back(start + end);
    if (buffer_.size() >= buffer_size) write_out_unless_starting();
}

void DictionaryWriter::write_out()
{
    if (!started_) {
        begin();
        return;
    }
    // Cleared before writing, so a failed write is not retried by the
    // destructor. The two buffers take turns and keep their memory.
    std::string& pending = spare_;
    pending.swap(buffer_);
    std::vector<std::size_t>& pair_ends = spare_pair_ends_;
    pair_ends.swap(pair_ends_);
    auto done = [&] {
        pending.clear();
        pair_ends.clear();
    };
    const std::uint64_t start = written_;
    try {
        platform::write_all(file_, pending.data(), pending.size());
    } catch (const Failure&) {
        // Keep only complete pairs: the part of the buffer that reached the
        // file, back to its last pair end.
        if (regular_) {
            try {
                const std::uint64_t length = platform::file_length(file_);
                const std::uint64_t reached = length > start ? length - start : 0;
                std::uint64_t keep = complete_;
                for (std::size_t end : pair_ends)
                    if (end <= reached) keep = start + end;
                platform::truncate(file_, keep);
                written_ = complete_ = keep;
            } catch (const Failure&) {
                // The write failure is the one to report.
            }
        }
        done();
        throw;
    }
    written_ += pending.size();
    if (!pair_ends.empty()) complete_ = start + pair_ends.back();
    done();
}

void DictionaryWriter::close()
{
    write_out();
    file_.close();
}

} // namespace rune
