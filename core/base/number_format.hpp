#pragma once
#include <cstdint>
#include <string>

namespace rune {

// The counter's format: a sign place (blank for zero and positive values),
// the digits, one trailing blank. From 10 000 000 on the digits become an
// exponent form with at most 7 significant digits, e.g. " 1.234568E+07 ".
std::string format_number(std::uint64_t value);

// Turns the text [begin, end) that format_number gave for a value into the
// one it gives for value + 1, in place, when that is as long (the digits
// form, no carry into a new digit); otherwise returns false and leaves the
// text alone. The counter goes up by one a word: this spares the formatting.
bool count_up(char* begin, char* end);

} // namespace rune
