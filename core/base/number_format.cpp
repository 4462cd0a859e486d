#include "core/base/number_format.hpp"

namespace rune {

namespace {
constexpr std::uint64_t exponent_form_from = 10'000'000;
constexpr int significant_digits = 7;
} // namespace

std::string format_number(std::uint64_t value)
{
    std::string digits = std::to_string(value);
    std::string text = " ";
    if (value < exponent_form_from) return text.append(digits).append(" ");

    // Round to seven significant digits, half away from zero.
    int exponent = static_cast<int>(digits.size()) - 1;
    std::string mantissa = digits.substr(0, significant_digits);
    if (digits[significant_digits] >= '5') {
        int i = significant_digits - 1;
        while (i >= 0 && mantissa[static_cast<std::size_t>(i)] == '9') mantissa[static_cast<std::size_t>(i--)] = '0';
        if (i < 0) {
            mantissa.insert(mantissa.begin(), '1');
            mantissa.pop_back();
            ++exponent;
        } else {
            ++mantissa[static_cast<std::size_t>(i)];
        }
    }
    while (mantissa.size() > 1 && mantissa.back() == '0') mantissa.pop_back();

    text += mantissa[0];
    if (mantissa.size() > 1) text.append(".").append(mantissa, 1);
    text += "E+";
    if (exponent < 10) text += '0';
    text += std::to_string(exponent);
    return text + " ";
}

bool count_up(char* begin, char* end)
{
    if (end - begin < 3 || begin[0] != ' ' || end[-1] != ' ') return false;
    char* last = end - 1; // one past the digits
    // Most often only the last digit changes.
    if (last[-1] >= '0' && last[-1] < '9' && (end - begin < 7 || end[-5] != 'E')) { // "E+07 " ends the exponent form
        ++last[-1];
        return true;
    }
    for (char* at = begin + 1; at != last; ++at)
        if (*at < '0' || *at > '9') return false; // the exponent form
    char* at = last - 1;
    while (at != begin && *at == '9') --at;
    if (at == begin) return false; // all nines: one digit more, or the exponent form
    ++*at;
    for (++at; at != last; ++at) *at = '0';
    return true;
}

} // namespace rune
