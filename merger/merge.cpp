#include "merger/merge.hpp"

#include "core/base/failure.hpp"
#include "core/dictionary/dictionary_format.hpp"
#include "core/dictionary/dictionary_reader.hpp"
#include "core/dictionary/master_index.hpp"
#include "core/platform/name_resolution.hpp"
#include "core/platform/platform.hpp"

#include <optional>

namespace rune {

namespace {

constexpr std::string_view backup_name = "DICTION.BAK";

std::string read_whole(const platform::File& file)
{
    std::string bytes(static_cast<std::size_t>(platform::file_length(file)), '\0');
    bytes.resize(platform::read_at(file, 0, bytes.data(), bytes.size()));
    return bytes;
}

std::string_view visible_part(const std::string& bytes)
{
    return std::string_view(bytes).substr(0, bytes.find(dictionary_format::end_of_file_mark));
}

// Writes the new master beside the old one and puts it in its place.
void replace_master(const std::string& master_path, const std::optional<platform::File>& old_master,
                    const std::string& bytes, MergeResult& result)
{
    platform::File temporary = platform::create_temporary(master_path + ".new-");
    const std::string temporary_name = temporary.name();
    try {
        platform::write_all(temporary, bytes.data(), bytes.size());
        if (old_master) platform::copy_permissions(*old_master, temporary);
        platform::sync(temporary);
        temporary.close();
        if (old_master) {
            result.backup = resolve_name(backup_name);
            platform::rename(master_path, result.backup);
            try {
                platform::rename(temporary_name, master_path);
            } catch (const Failure&) {
                platform::rename(result.backup, master_path);
                throw;
            }
        } else {
            platform::rename(temporary_name, master_path);
        }
    } catch (const Failure&) {
        platform::remove_quietly(temporary_name);
        throw;
    }
}

} // namespace

std::string compose_master(const std::string& old_master, bool last_line_ended, const std::string& header,
                           const std::string& pairs)
{
    const std::string_view visible = visible_part(old_master);
    std::string bytes(visible);
    if (visible.empty()) bytes.append(header).append(dictionary_format::line_end);
    else if (!last_line_ended) bytes.append(dictionary_format::line_end);
    bytes.append(pairs);
    bytes.append(std::string_view(old_master).substr(visible.size()));
    return bytes;
}

MergeResult merge_into_master(const std::string& typed_dictionary_name)
{
    MergeResult result;
    const std::string dictionary_path = resolve_name(typed_dictionary_name);
    if (!platform::exists(dictionary_path)) throw Failure("no such dictionary file " + dictionary_path);
    platform::File dictionary_file = platform::open_for_reading(dictionary_path);
    if (platform::kind(dictionary_file) != platform::FileKind::regular)
        throw Failure("the dictionary " + dictionary_path + " is not a file");

    result.master = resolve_name(dictionary_format::master_file_name);
    std::optional<platform::File> master_file;
    std::string old_master;
    if (platform::exists(result.master)) {
        master_file = platform::open_for_reading(result.master);
        if (platform::kind(*master_file) != platform::FileKind::regular)
            throw Failure("the master dictionary " + result.master + " is not a file");
        if (platform::identity(*master_file) == platform::identity(dictionary_file))
            throw Failure(dictionary_path + " is the master dictionary itself: name the dictionary to fold into it");
        old_master = read_whole(*master_file);
    }

    DictionaryReader dictionary(std::move(dictionary_file));
    if (dictionary.at_end()) throw Failure("the dictionary " + dictionary_path + " is empty");
    const std::string header = dictionary.read_line();

    // The lookup over the master as it will read, pairs merged so far included.
    const std::string_view visible = visible_part(old_master);
    const std::string start = visible.empty() ? header + std::string(dictionary_format::line_end) : std::string(visible);
    DictionaryReader master_reader(start, result.master);
    MasterIndex index(master_reader);
    const bool last_line_ended = master_reader.last_line_ended();

    std::string pairs;
    std::string word, translation;
    while (!dictionary.at_end()) {
        dictionary.read_line(word);
        if (dictionary.at_end()) { // a word without its translation line
            ++result.counts.untranslated;
            break;
        }
        dictionary.read_line(translation);
        if (word.find(' ') != std::string::npos) {
            ++result.counts.phrases;
        } else if (translation.empty() || translation == word) {
            ++result.counts.untranslated;
        } else if (index.lookup(word) == translation) {
            ++result.counts.already_there;
        } else {
            ++result.counts.added;
            pairs.append(word).append(dictionary_format::line_end);
            pairs.append(translation).append(dictionary_format::line_end);
            index.add_line(word);
            index.add_line(translation);
        }
    }
    if (result.counts.added == 0) return result;
    replace_master(result.master, master_file, compose_master(old_master, last_line_ended, header, pairs), result);
    result.written = true;
    return result;
}

} // namespace rune
