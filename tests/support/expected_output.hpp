#pragma once
// What the built programs must write, shared by the tests that run them:
// the programs under test, the screen texts as redirected bytes, the
// dictionary header and pairs, and a fixture with a directory of its own.
#include "core/base/build_settings.hpp"
#include "tests/support/fixtures.hpp"
#include "tests/support/tool_runner.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace rune::testing {

inline const std::string runescan = RUNESCAN_PATH;
inline const std::string runemap = RUNEMAP_PATH;
inline const std::string runemerge = RUNEMERGE_PATH;
inline const std::string runepo = RUNEPO_PATH;
inline const std::string runepatch = RUNEPATCH_PATH;

enum class Tool { finder, translator };

inline std::string line(std::string_view text) { return std::string(text) + "\r\n"; }

inline std::string header(const std::string& input_name) { return line("Glimmerand-" + input_name + big5(" 字典檔")); }

inline std::string failure_lines() { return line("ERROR :") + line(big5("程 式 執 行 失 敗 !")); }

inline std::string banner(Tool tool)
{
    const bool finder = tool == Tool::finder;
    std::string web = "\t";
    web += big5("網址: ") + std::string(build_settings::web_address) + "      ";
    std::string text = "\r\n";
    return text + line("    Glimmerand" + std::string(finder ? 30 : 50, ' ')) + big5("    作者: Vesketh") +
           line(big5(finder ? "    版本: V.1.0標準版" : "    版本: V.1.01 標準版")) + line(web) + line("") +
           line(big5(finder ? "        執行檔字元尋找工具" : "        執行檔字元尋找 & 字元翻譯 工具")) + line("") +
           line("");
}

inline std::string reading_line(const std::string& name, bool name_on_next_row = false)
{
    return big5(" 開始讀取 ") + (name_on_next_row ? "\r\n" : "") + name + line(big5("檔 . . ."));
}

inline std::string master_line() { return line(big5(" 開始讀取 翻譯詞庫 [DICTION.TXT] ...")); }

inline std::string usage(Tool tool)
{
    return line("") + line(big5(" 語法:")) + line("") +
           line(big5(tool == Tool::finder ? "  RUNESCAN   [EXE檔 或 DLL檔]   [字典檔]"
                                          : "  RUNEMAP   [EXE檔 或 DLL檔]   [字典檔]"));
}

inline std::string search_start(Tool tool)
{
    return line(big5(tool == Tool::finder ? "開始搜尋字元 . . . " : " 開始搜尋字元 . . . "));
}

// Search start, a progress line per word, total and done lines.
inline std::string search_and_total(Tool tool, std::size_t words)
{
    const std::string lead = tool == Tool::finder ? "" : " ";
    std::string text = search_start(tool);
    for (std::size_t i = 1; i <= words; ++i)
        text += big5("目前已經找到") + " " + std::to_string(i) + " " + line(big5("句字元"));
    text += big5(lead + "總共找到") + " " + std::to_string(words) + " " + line(big5("句字元            "));
    return text + line(big5(lead + "程式執行完畢 !") + std::string(19, ' '));
}

inline std::string pairs(const std::vector<std::pair<std::string, std::string>>& entries)
{
    std::string text;
    for (const auto& [word, translation] : entries) text += line(word) + line(translation);
    return text;
}

inline std::string finder_pairs(const std::vector<std::string>& words)
{
    std::string text;
    for (const std::string& word : words) text += line(word) + line(word);
    return text;
}

// The name a run uses for what was typed: on POSIX the name resolved on
// disk (given here), on Windows the name as typed, since its file system
// ignores case.
inline std::string name_used(std::string_view typed, std::string_view posix_name)
{
#ifdef _WIN32
    (void)posix_name;
    return std::string(typed);
#else
    (void)typed;
    return std::string(posix_name);
#endif
}

inline bool ends_with(const std::string& text, const std::string& end)
{
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// The programs run in a directory of their own.
// In a PO file as runepo writes it, the msgstr "" of the entry whose msgid
// is msgid (both as PO writes them) given a translation.
inline void translate(std::string& po, const std::string& msgid, const std::string& translation)
{
    const std::string entry = "msgid \"" + msgid + "\"\nmsgstr \"\"";
    const std::size_t at = po.find(entry);
    ASSERT_NE(at, std::string::npos) << msgid;
    po.replace(at, entry.size(), "msgid \"" + msgid + "\"\nmsgstr \"" + translation + "\"");
}

class ProgramTest : public ::testing::Test {
protected:
    std::filesystem::path at(std::string_view name) const { return dir_ / name; }
    RunResult run(const std::string& program, const std::vector<std::string>& arguments,
                  const RunOptions& options = {}) const
    {
        return run_tool(program, arguments, dir_.path(), options);
    }

    TempDir dir_;
};

} // namespace rune::testing
