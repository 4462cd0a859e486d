#pragma once
// The steps both tools' runs share: opening the input, starting the
// dictionary file and reporting the total.
#include "console.hpp"
#include "dictionary_writer.hpp"
#include "messages.hpp"
#include "platform.hpp"
#include "scanner.hpp"

#include <cstdint>
#include <initializer_list>
#include <string>

namespace rune {

struct InputFile {
    platform::File file;
    std::uint64_t length = 0;
    platform::FileId identity;
};

// Prints the reading line, then opens the input without write access
// (created empty when missing). An empty input is the failure end.
InputFile open_input(Console& console, const std::string& input_name);

// Creates the dictionary file with its header and opens it for appending.
// A dictionary name that reaches one of the protected files (the input, the
// master dictionary) is the failure end before anything is created.
DictionaryWriter start_dictionary(const std::string& dictionary_name, const std::string& input_name,
                                  std::initializer_list<platform::FileId> protected_files);

// Prints the search start, scans the input and hands every word to
// write_pair, which appends the word and its translation; counts the words
// and shows the progress, stops at a word boundary when interrupted, then
// closes both files and prints the total and done lines.
void scan_to_dictionary(Console& console, const messages::ToolTexts& texts, const ScanParameters& parameters,
                        InputFile& input, DictionaryWriter& dictionary, const WordHandler& write_pair);

} // namespace rune
