// A master and a file to merge, from any bytes (the master, then FF FF,
// then the file): the file is refused cleanly or merged, and the merged
// master answers every word as the old one did, but the merged words,
// which answer their translations.
#include "core/base/ascii.hpp"
#include "core/base/failure.hpp"
#include "core/dictionary/dictionary_reader.hpp"
#include "core/dictionary/master_index.hpp"
#include "core/dictionary/word_groups.hpp"
#include "merger/master_stream.hpp"
#include "merger/merge.hpp"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const std::size_t cut = bytes.find("\xFF\xFF");
    const std::string old_master(cut == std::string_view::npos ? std::string_view() : bytes.substr(0, cut));
    const std::string_view file = cut == std::string_view::npos ? bytes : bytes.substr(cut + 2);
    try {
        const rune::FilePairs input = rune::read_dictionary_input(file, "NEW.DIC");
        // The pairs grouped where they lie in the bytes are grouped as the pairs read out.
        const rune::DictionaryPairs in_place(file, "NEW.DIC");
        std::vector<rune::WordGroup> from_bytes;
        rune::WordGroups(in_place).for_each([&](const rune::WordGroup& group) { from_bytes.push_back(group); });
        std::size_t g = 0;
        rune::WordGroups(input).for_each([&](const rune::WordGroup& group) {
            const rune::WordGroup& other = from_bytes.at(g++);
            if (group.word != other.word || group.line != other.line || group.occurrences != other.occurrences ||
                group.spellings != other.spellings || group.translations.size() != other.translations.size())
                std::abort();
            for (std::size_t t = 0; t < group.translations.size(); ++t)
                if (group.translations[t].text != other.translations[t].text ||
                    group.translations[t].first_line != other.translations[t].first_line ||
                    group.translations[t].last_line != other.translations[t].last_line ||
                    group.translations[t].lines != other.translations[t].lines)
                    std::abort();
        });
        if (g != from_bytes.size()) std::abort();
        const std::string visible = old_master.substr(0, old_master.find('\x1A'));
        const std::string start = visible.empty() ? input.header + "\r\n" : visible;
        rune::DictionaryReader reader(start);
        const rune::MasterIndex before(reader);
        // The master read once, as the merge of a file reads it, answers as the index does.
        rune::DictionaryReader once(visible);
        const rune::MasterStream stream(once, rune::words_asked(input));
        for (const std::string_view word : rune::words_asked(input))
            if (stream.lookup(word) != before.lookup(word)) std::abort();
        if (!stream.tail().empty && stream.tail().last_waits != before.last_line_waits()) std::abort();
        const rune::MergePlan plan = rune::plan_merge(input, before);
        const std::string new_master = rune::compose_master(old_master, before, input.header, plan);
        rune::DictionaryReader new_reader(std::string_view(new_master).substr(0, new_master.find('\x1A')));
        const rune::MasterIndex after(new_reader);

        // Every line of both masters and every word of the file, as a word looked up.
        std::vector<std::string> words;
        for (const std::string* text : {&start, &new_master}) {
            rune::DictionaryReader lines(std::string_view(*text).substr(0, text->find('\x1A')));
            while (!lines.at_end()) words.push_back(lines.read_line());
        }
        for (const rune::InputPair& pair : input.pairs) words.push_back(pair.word);
        for (const std::string& word : words) {
            std::string_view expected = before.lookup(word);
            // A word too short or with a blank is never answered.
            if (rune::MasterIndex::is_key(word))
                for (const rune::InputPair& pair : input.pairs)
                    for (const std::string& merged : plan.merged)
                        if (rune::ascii::equal_ignoring_case(merged, word) && rune::ascii::equal_ignoring_case(pair.word, word) &&
                            pair.translation != pair.word && !pair.translation.empty())
                            expected = pair.translation;
            if (after.lookup(word) != expected) {
                std::fprintf(stderr, "word [%s] after [%s] expected [%s]\n", word.c_str(), std::string(after.lookup(word)).c_str(), std::string(expected).c_str());
                std::abort();
            }
        }
    } catch (const rune::Failure&) {
        // Refused, or a master the lookup cannot read either.
    }
    return 0;
}
