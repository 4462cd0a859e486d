#pragma once
// The dictionary file format, shared by writing and reading: a header line
// (title, "-", input name, " 字典檔" in Big5), then pairs of lines, every
// line ending in CR LF.
#include "core/base/messages.hpp"

#include <cstddef>
#include <string>
#include <string_view>

namespace rune::dictionary_format {

inline constexpr std::string_view line_end = "\r\n";
// A reader stops at this byte: nothing after it is part of the file.
inline constexpr char end_of_file_mark = '\x1A';
// Longest line a reader takes; longer is a failure.
inline constexpr std::size_t longest_line = 32766;

// The master dictionary, in the current directory, and the merge's copy of
// the previous one, the only one there is: no other file ever takes its name.
inline constexpr std::string_view master_file_name = "DICTION.TXT";
inline constexpr std::string_view master_backup_name = "DICTION.BAK";
// The memory of texts beside it (a PO file) and its previous form.
inline constexpr std::string_view memory_file_name = "DICTION.PO";
inline constexpr std::string_view memory_backup_name = "DICTION.OLD";

// Every dictionary file of the tools begins with these bytes.
inline std::string header_start() { return std::string(messages::product_title) + '-'; }

inline std::string header(std::string_view input_name)
{
    return header_start().append(input_name).append(messages::header_suffix);
}

} // namespace rune::dictionary_format
