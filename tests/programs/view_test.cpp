// The preview page in a real browser: headless Chromium opens it, runs its
// script, and the marks are read from the page it then holds.
#include "tests/support/expected_output.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <regex>

#ifndef _WIN32
#include <unistd.h>
#endif

namespace rune {
namespace {

using namespace testing;

// Makes two translations of one probe program, turns both into preview pages and compares what the
// pages say once a browser has run them. One translation has a text too long for its button and
// two menu items with the same access key; the other has neither. dom_of starts the browser and
// returns the page as text, and marks_of picks one element out of that text by its reference. The
// checks on the written files come before the browser is needed, so they run on a machine without
// Chromium too.
const std::string runeview = RUNEVIEW_PATH;
const std::string probe_64 = PROBE_PATH;

using PreviewPage = ProgramTest;

#ifndef _WIN32
// The page as the browser holds it once its script ran; empty without Chromium.
std::string dom_of(const std::filesystem::path& page, const std::filesystem::path& profile)
{
    if (std::system("command -v chromium >/dev/null 2>&1") != 0) return {};
    // Chromium refuses to run as root with its sandbox, hence the extra switch for user id 0.
    // Standard error is dropped so that the pipe carries the page alone.
    const std::string command = "chromium --headless --disable-gpu --disable-quic --no-first-run --disable-background-networking "
                                "--disable-component-update --disable-sync " +
                                std::string(::geteuid() == 0 ? "--no-sandbox " : "") + "--user-data-dir='" + profile.string() +
                                "' --dump-dom 'file://" + page.string() + "' 2>/dev/null";
    std::string dom;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) return {};
    char buffer[65536];
    for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) != 0;) dom.append(buffer, got);
    ::pclose(pipe);
    return dom;
}

// The data-mark of the element of a reference, as the page holds it.
std::string marks_of(const std::string& dom, std::string reference)
{
    // probe.exe/0409/MENU.100.MENUITEM.101 is looked for as
    // t-probe_exe_0409_MENU_100_MENUITEM_101. This also leaves nothing in the name that the
    // regular expression below would read as an operator.
    for (char& c : reference) c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    const std::regex element("<[^>]*id=\"t-" + reference + "\"[^>]*>");
    std::smatch found;
    // A missing element must differ from one without marks, or the checks for an empty answer
    // would pass on a page that lost the element.
    if (!std::regex_search(dom, found, element)) return "(no element)";
    const std::string tag = found.str();
    const std::size_t at = tag.find("data-mark=\"");
    // 11 is the length of the attribute name with its equals sign and opening quote. With the
    // attribute at 13 and overflow as its value, the closing quote is at 32, and 32 - 11 - 13
    // gives the 8 letters.
    return at == std::string::npos ? std::string() : tag.substr(at + 11, tag.find('"', at + 11) - at - 11);
}

TEST_F(PreviewPage, WhatDoesNotFitOrRepeatsIsMarkedInTheBrowser)
{
    if (probe_64.empty()) GTEST_SKIP() << "no MinGW tools to build the probe";
    // The copy's name matters: the references checked below begin with probe.exe.
    write_file(at("probe.exe"), read_file(probe_64));
    ASSERT_EQ(run(runepo, {"probe.exe"}).status, 0);
    const std::string untranslated = read_file(at("probe.po"));
    std::string po = untranslated;
    translate(po, "Cancel", "取消這個開啟檔案的動作");          // cannot fit 50 units
    translate(po, "&Open...\\tCtrl+O", "開啟(&X)...\\tCtrl+O"); // E&xit's key
    translate(po, "E&xit", "結束(&X)");
    write_file(at("bad.po"), po);
    // Starts again from the untouched text, so nothing of the bad translation carries over. The
    // dialog's caption stays untranslated in both files.
    std::string fits = untranslated;
    translate(fits, "Cancel", "取消");
    translate(fits, "&Open...\\tCtrl+O", "開啟(&O)...\\tCtrl+O");
    translate(fits, "E&xit", "結束(&X)");
    write_file(at("good.po"), fits);

    const auto bad = run(runeview, {"probe.exe", "bad.po", "bad.html"});
    ASSERT_EQ(bad.status, 0) << bad.errors;
    ASSERT_EQ(run(runeview, {"probe.exe", "good.po", "good.html"}).status, 0);
    const std::string page = read_file(at("bad.html"));
    EXPECT_EQ(page.find("http"), std::string::npos); // nothing from the network
    // A page of someone's own is never replaced; one of these tools is.
    write_file(at("mine.html"), "<!DOCTYPE html><p>my notes</p>");
    const auto refused = run(runeview, {"probe.exe", "bad.po", "mine.html"});
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.errors, "runeview: refusing to write mine.html: it is not a page of these tools\n");
    EXPECT_EQ(run(runeview, {"probe.exe", "bad.po", "bad.html"}).status, 0);
    const std::string dom = dom_of(at("bad.html"), at("profile"));
    if (dom.empty()) GTEST_SKIP() << "no chromium to open the page";
    EXPECT_NE(dom.find("texts wider than their controls as this browser draws them"), std::string::npos);
    EXPECT_EQ(dom.find("data-mark=\"no-chinese-font\""), std::string::npos) << "the machine needs a Chinese font (fonts-wqy-zenhei)";
    EXPECT_NE(marks_of(dom, "probe.exe/0409/DIALOG.200.PUSHBUTTON.2").find("overflow"), std::string::npos);
    // Measured by the page's script with the browser's fonts, too.
    EXPECT_TRUE(std::regex_search(dom, std::regex("id=\"t-probe_exe_0409_DIALOG_200_PUSHBUTTON_2\"[^>]*data-measured=|data-measured=[^>]*id=\"t-probe_exe_0409_DIALOG_200_PUSHBUTTON_2\"")));
    EXPECT_NE(marks_of(dom, "probe.exe/0409/MENU.100.MENUITEM.101").find("duplicate-key"), std::string::npos);
    EXPECT_NE(marks_of(dom, "probe.exe/0409/MENU.100.MENUITEM.102").find("duplicate-key"), std::string::npos);
    EXPECT_NE(marks_of(dom, "probe.exe/0409/DIALOG.200.CAPTION").find("untranslated"), std::string::npos);

    const std::string good = dom_of(at("good.html"), at("profile"));
    EXPECT_EQ(marks_of(good, "probe.exe/0409/DIALOG.200.PUSHBUTTON.2"), "");
    EXPECT_EQ(marks_of(good, "probe.exe/0409/MENU.100.MENUITEM.101"), "");
    // The mark untranslated is not among these kinds, because good.po still leaves texts such as
    // the caption as they were.
    for (const char* kind : {"overflow", "duplicate-key", "access-key", "placeholder", "shortcut"})
        EXPECT_EQ(good.find(std::string("data-mark=\"") + kind), std::string::npos) << kind;
    EXPECT_NE(good.find("0 texts wider than their controls"), std::string::npos);
}
#endif

} // namespace
} // namespace rune
