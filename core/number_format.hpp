#pragma once
#include <cstdint>
#include <string>

namespace rune {

// The counter's format: a sign place (blank for zero and positive values),
// the digits, one trailing blank. From 10 000 000 on the digits become an
// exponent form with at most 7 significant digits, e.g. " 1.234568E+07 ".
std::string format_number(std::uint64_t value);

} // namespace rune
