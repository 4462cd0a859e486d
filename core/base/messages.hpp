/*
 * Turns readable literals into Big5 during compilation and hands them out as string views. Each
 * encoded literal becomes a template argument, and the variable made for it holds the bytes, so
 * the views stay valid for the whole run and nothing is converted or allocated. Texts that both
 * tools share are separate constants; those that differ are gathered in one structure with an
 * instance per tool.
 */
#pragma once
// The message catalogue: every text the two tools show, as Big5 bytes.
#include "core/base/big5.hpp"

#include <string_view>

namespace rune::messages {

namespace detail {
// Each text keeps its bytes in static storage; the views below point at them.
template <auto Text>
inline constexpr std::string_view view = Text.view();
} // namespace detail

// encode() is consteval, so a character missing from its table stops the build here. The view
// leaves out the closing NUL and unused room: the web label takes 9 bytes as a UTF-8 literal but
// its view has 6. The names start at the global namespace, so the macro expands alike in any
// scope.
#define RUNE_BIG5(literal) ::rune::messages::detail::view<::rune::big5::encode(literal)>

// Plain ASCII is the same in Big5, so it needs no encoding.
inline constexpr std::string_view product_title = "Glimmerand";
inline constexpr std::string_view author = RUNE_BIG5("    作者: Vesketh");
inline constexpr std::string_view web_label = RUNE_BIG5("網址: ");
inline constexpr std::string_view web_trailer = "      ";
inline constexpr std::string_view master_check = RUNE_BIG5(" 開始讀取 翻譯詞庫 [DICTION.TXT] ...");
inline constexpr std::string_view reading_before = RUNE_BIG5(" 開始讀取 ");
inline constexpr std::string_view reading_after = RUNE_BIG5("檔 . . .");
inline constexpr std::string_view progress_before = RUNE_BIG5("目前已經找到");
inline constexpr std::string_view progress_after = RUNE_BIG5("句字元");
inline constexpr std::string_view total_after = RUNE_BIG5("句字元            ");
inline constexpr std::string_view failure_first = "ERROR :";
inline constexpr std::string_view failure_second = RUNE_BIG5("程 式 執 行 失 敗 !");
inline constexpr std::string_view usage_syntax = RUNE_BIG5(" 語法:");
inline constexpr std::string_view header_suffix = RUNE_BIG5(" 字典檔");

// The texts in which the two tools differ.
struct ToolTexts {
    std::string_view title_padding; // blanks after the title in the banner bar
    std::string_view version;
    std::string_view tool_line;
    std::string_view search_start;
    std::string_view total_before;
    std::string_view done;
    std::string_view usage_command;
};

// Designated initializers must keep the order of the members; one left out would be an empty view
// without an error.
inline constexpr ToolTexts finder = {
    .title_padding = "                              ",
    .version = RUNE_BIG5("    版本: V.1.0標準版"),
    .tool_line = RUNE_BIG5("        執行檔字元尋找工具"),
    .search_start = RUNE_BIG5("開始搜尋字元 . . . "),
    .total_before = RUNE_BIG5("總共找到"),
    .done = RUNE_BIG5("程式執行完畢 !                   "),
    .usage_command = RUNE_BIG5("  RUNESCAN   [EXE檔 或 DLL檔]   [字典檔]"),
};

// The search, total and done texts start with a blank that the finder's lack, so they can't be
// shared.
inline constexpr ToolTexts translator = {
    .title_padding = "                                                  ",
    .version = RUNE_BIG5("    版本: V.1.01 標準版"),
    .tool_line = RUNE_BIG5("        執行檔字元尋找 & 字元翻譯 工具"),
    .search_start = RUNE_BIG5(" 開始搜尋字元 . . . "),
    .total_before = RUNE_BIG5(" 總共找到"),
    .done = RUNE_BIG5(" 程式執行完畢 !                   "),
    .usage_command = RUNE_BIG5("  RUNEMAP   [EXE檔 或 DLL檔]   [字典檔]"),
};

#undef RUNE_BIG5

} // namespace rune::messages
