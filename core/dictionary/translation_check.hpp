#pragma once
// What a translation must keep of its word for the program to go on
// working: the % directives that printf or a message formatter fills in,
// and the & that marks an access key.
#include <string>
#include <string_view>
#include <vector>

namespace rune {

// The directives of a text in order: printf's (%s, %-5.2f, %ld, %I64d)
// and the numbered ones of Windows messages (%1, %2!d!); %% is none.
std::vector<std::string_view> format_directives(std::string_view text);
// Whether the text marks an access key: an & before a byte other than &
// or a blank.
bool has_access_key(std::string_view text);
// How many & mark an access key in the text (&& is none).
std::size_t access_marks(std::string_view text);
// What the translation lost or changed of its word, as a few words
// ("drops %s", "has %d for %s", "drops the & access key"); empty when
// nothing. Big5 is safe to look at byte by byte here: no trail byte is
// a % or an &.
std::string lost_in_translation(std::string_view word, std::string_view translation);

} // namespace rune
