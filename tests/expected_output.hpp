#pragma once
// What the built programs must write, shared by the end-to-end tests: the
// programs under test, line ends, the dictionary header, the failure lines.
#include "fixtures.hpp"

#include <string>
#include <string_view>

namespace rune::testing {

inline const std::string runescan = RUNESCAN_PATH;
inline const std::string runemap = RUNEMAP_PATH;

inline std::string line(std::string_view text) { return std::string(text) + "\r\n"; }

inline std::string header(const std::string& input_name)
{
    return line("Glimmerand-" + input_name + big5(" 字典檔"));
}

inline std::string failure_lines() { return line("ERROR :") + line(big5("程 式 執 行 失 敗 !")); }

} // namespace rune::testing
