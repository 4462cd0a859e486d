// A master read in parts by several threads answers every word as the
// same master read whole, both as the index and as a merge's one pass;
// both fail, or neither.
#include "core/base/failure.hpp"
#include "core/dictionary/dictionary_reader.hpp"
#include "core/dictionary/master_index.hpp"
#include "core/platform/platform.hpp"
#include "merger/master_stream.hpp"

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    std::optional<rune::MasterIndex> whole, parts;
    // Every line of the master asked for by a merge's one pass, whole and in parts.
    std::vector<std::string> master_lines;
    try {
        rune::DictionaryReader reader(bytes);
        while (!reader.at_end()) master_lines.push_back(reader.read_line());
    } catch (const rune::Failure&) {
    }
    const std::vector<std::string_view> asked(master_lines.begin(), master_lines.end());
    std::optional<rune::MasterStream> stream_whole, stream_parts;
    try {
        rune::DictionaryReader reader(bytes);
        stream_whole.emplace(reader, asked);
    } catch (const rune::Failure&) {
    }
    try {
        rune::DictionaryReader reader(bytes);
        whole.emplace(reader);
    } catch (const rune::Failure&) {
    }
    {
        rune::platform::File file = rune::platform::create_temporary("/tmp/fuzz-master-");
        const std::string name = file.name();
        rune::platform::write_all(file, bytes.data(), bytes.size());
        try {
            // Parts of a few bytes each, so every place a part can start is met.
            parts.emplace(file, size, nullptr, 4, 8);
        } catch (const rune::Failure&) {
        }
        try {
            stream_parts.emplace(file, size, asked, 4, 8);
        } catch (const rune::Failure&) {
        }
        file.close();
        rune::platform::remove_quietly(name);
    }
    if (stream_whole.has_value() != stream_parts.has_value()) std::abort();
    if (stream_whole) {
        for (const std::string_view word : asked)
            if (stream_whole->lookup(word) != stream_parts->lookup(word)) std::abort();
        const rune::MasterTail& a = stream_whole->tail();
        const rune::MasterTail& b = stream_parts->tail();
        if (a.empty != b.empty || a.last_line_ended != b.last_line_ended || a.lines != b.lines || a.last != b.last ||
            a.before_last != b.before_last || a.last_waits != b.last_waits || a.before_last_answered != b.before_last_answered)
            std::abort();
    }
    if (whole.has_value() != parts.has_value()) std::abort();
    if (!whole) return 0;
    if (whole->lines() != parts->lines()) std::abort();
    // Every line of the master, as a word looked up.
    rune::DictionaryReader lines(bytes);
    try {
        while (!lines.at_end()) {
            const std::string line = lines.read_line();
            if (whole->lookup(line) != parts->lookup(line)) std::abort();
        }
    } catch (const rune::Failure&) {
    }
    return 0;
}
