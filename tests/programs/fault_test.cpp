// Faults, bad input and interruption, run on the built programs: the
// executable and the master dictionary keep every byte, the dictionary file
// keeps every pair written so far, and the failure end tells the user.
#include "core/platform/platform.hpp"
#include "tests/support/expected_output.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <thread>
#ifndef _WIN32
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#endif

namespace rune {
namespace {

namespace fs = std::filesystem;
using testing::big5;
using testing::ends_with;
using testing::failure_lines;
using testing::header;
using testing::put_utf16;
using testing::read_file;
using testing::RunOptions;
using testing::runemap;
using testing::runepatch;
using testing::runepo;
using testing::runescan;
using testing::write_file;

// Lines after the header, which must come in pairs of a word and its copy.
[[maybe_unused]] std::vector<std::string> checked_pairs(const std::string& dictionary)
{
    std::vector<std::string> lines;
    std::size_t at = dictionary.find("\r\n") + 2;
    while (at < dictionary.size()) {
        const std::size_t end = dictionary.find("\r\n", at);
        if (end == std::string::npos) {
            ADD_FAILURE() << "a line without its line end";
            break;
        }
        lines.push_back(dictionary.substr(at, end - at));
        at = end + 2;
    }
    EXPECT_EQ(lines.size() % 2, 0u) << "half a pair";
    for (std::size_t i = 0; i + 1 < lines.size(); i += 2) EXPECT_EQ(lines[i], lines[i + 1]);
    return lines;
}

// An executable with `count` words, each "WordNNNNN" followed by a NUL unit.
std::vector<unsigned char> many_words(std::size_t count)
{
    auto image = testing::filler_image(11000);
    std::string text;
    for (std::size_t i = 0; i < count; ++i) text += "Word" + std::to_string(100000 + i) + '\0';
    put_utf16(image, 10500, text);
    image.resize(image.size() + 1000, 0);
    return image;
}

// A sparse file of the given length with a UTF-16 word at each offset.
void sparse_file(const fs::path& path, std::uint64_t length, const std::vector<std::pair<std::uint64_t, std::string>>& words)
{
    write_file(path, "");
    fs::resize_file(path, length);
    std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
    for (const auto& [offset, word] : words) {
        const std::string units = testing::utf16(word + '\0');
        file.seekp(static_cast<std::streamoff>(offset));
        file.write(units.data(), static_cast<std::streamsize>(units.size()));
    }
    ASSERT_TRUE(file.flush());
}

template <typename Condition>
bool wait_for(Condition condition, std::chrono::seconds limit = std::chrono::seconds(60))
{
    const auto until = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

using Faults = testing::ProgramTest;

#ifndef _WIN32
// A file size limit stands for a full disk.
TEST_F(Faults, DiskFullAtAWriteAndAtTheFinalClose)
{
    write_file(at("prog.exe"), many_words(10000)); // 300 000 bytes of pairs: written out on the way
    write_file(at("small.exe"), many_words(500));  // 15 000 bytes: written out at the close
    for (const char* input : {"prog.exe", "small.exe"}) {
        RunOptions options;
        options.file_size_limit = 10000;
        options.output = RunOptions::Output::pipe;
        const auto result = run(runescan, {input, "out.dic"}, options);
        EXPECT_EQ(result.status, 1) << input;
        EXPECT_TRUE(ends_with(result.output, failure_lines())) << input;
        EXPECT_EQ(result.output.find(big5("總共找到")), std::string::npos) << input;
        // Cut back to the last complete pair.
        const std::string dictionary = read_file(at("OUT.DIC"));
        EXPECT_EQ(dictionary.rfind(header("PROG.EXE").substr(0, 11), 0), 0u) << input;
        EXPECT_LE(dictionary.size(), 10000u) << input;
        EXPECT_GT(dictionary.size(), 9900u) << input;
        checked_pairs(dictionary);
        EXPECT_EQ(result.errors, "runescan: cannot write OUT.DIC: File too large\n") << input;
    }
}

// No room even for the header: a dictionary the run made is not left
// behind empty; one that was there keeps its bytes, as far as the header allows.
TEST_F(Faults, NoRoomForTheHeaderLeavesNoEmptyFile)
{
    write_file(at("prog.exe"), many_words(10));
    RunOptions options;
    options.file_size_limit = 10;
    options.output = RunOptions::Output::pipe;
    const auto made = run(runescan, {"prog.exe", "new.dic"}, options);
    EXPECT_EQ(made.status, 1); // (its reason is cut by the same limit)
    EXPECT_FALSE(fs::exists(at("NEW.DIC")));
    write_file(at("OLD.DIC"), "");
    EXPECT_EQ(run(runescan, {"prog.exe", "old.dic"}, options).status, 1);
    EXPECT_TRUE(fs::exists(at("OLD.DIC")));
}

// Memory that runs out, on any thread, is a failure end: exit 1 and the
// reason, complete pairs, no empty file left; never an abort.
TEST_F(Faults, MemoryThatRunsOutIsAFailureEnd)
{
#ifdef RUNE_SANITIZED
    GTEST_SKIP() << "the sanitizers' own reservations do not fit under an address space limit";
#endif
    std::vector<std::pair<std::uint64_t, std::string>> words;
    for (std::uint64_t offset = 11000; offset < (std::uint64_t {300} << 20); offset += 65536)
        words.emplace_back(offset, "Word" + std::to_string(offset));
    sparse_file(at("big.exe"), std::uint64_t {300} << 20, words);
    std::string master = header("OLD.EXE");
    for (int i = 0; master.size() < (8 << 20); ++i) master += "Other" + std::to_string(i) + "\r\n" + big5("開啟") + "\r\n";
    write_file(at("DICTION.TXT"), master);
    for (const std::string& program : {runescan, runemap})
        for (const char* threads : {"RUNE_THREADS=1", "RUNE_THREADS=8"})
            for (std::uint64_t mib : {4, 8, 16, 24, 32, 36, 40, 44, 48, 52, 56, 60, 64, 72, 80, 100, 128}) {
                fs::remove(at("OUT.DIC"));
                RunOptions options;
                options.output = RunOptions::Output::pipe;
                options.address_space_limit = mib << 20;
                options.environment.push_back(threads);
                const auto result = run(program, {"big.exe", "out.dic"}, options);
                const std::string label = program + " " + threads + " " + std::to_string(mib) + " MiB: " + result.errors;
                EXPECT_LE(result.status, 1) << label;
                if (!fs::exists(at("OUT.DIC"))) continue;
                const std::string dictionary = read_file(at("OUT.DIC"));
                EXPECT_FALSE(dictionary.empty()) << label;
                if (dictionary.empty()) continue;
                EXPECT_EQ(dictionary.rfind(header("BIG.EXE"), 0), 0u) << label;
                checked_pairs(dictionary);
            }
}

// The same where several threads scan and the workers make the pairs.
TEST_F(Faults, DiskFullWithThreadsKeepsCompletePairs)
{
    auto image = testing::filler_image(12 << 20);
    for (std::size_t offset = 12000, i = 0; offset + 100 < image.size(); offset += 1000, ++i)
        put_utf16(image, offset, "Word" + std::to_string(100000 + i) + '\0');
    write_file(at("big.exe"), image);
    write_file(at("DICTION.TXT"), header("OLD.EXE") + testing::line("Other") + testing::line("Else"));
    for (const std::string& program : {runescan, runemap}) {
        RunOptions options;
        options.file_size_limit = 100000;
        options.output = RunOptions::Output::pipe;
        options.environment.push_back("RUNE_THREADS=4");
        const auto result = run(program, {"big.exe", "out.dic"}, options);
        EXPECT_EQ(result.status, 1) << program;
        EXPECT_TRUE(ends_with(result.output, failure_lines())) << program;
        const std::string dictionary = read_file(at("OUT.DIC"));
        EXPECT_EQ(dictionary.rfind(header("BIG.EXE"), 0), 0u) << program;
        EXPECT_LE(dictionary.size(), 100000u) << program;
        EXPECT_GT(dictionary.size(), 99900u) << program;
        checked_pairs(dictionary);
        EXPECT_NE(result.errors.find(": cannot write OUT.DIC: File too large\n"), std::string::npos) << result.errors;
    }
}

#endif

TEST_F(Faults, ANameTheFileSystemRefuses)
{
    const auto result = run(runescan, {std::string(300, 'x'), "out.dic"});
    EXPECT_EQ(result.status, 1);
    EXPECT_TRUE(ends_with(result.output, failure_lines()));
    EXPECT_FALSE(fs::exists(at("OUT.DIC")));
}

TEST_F(Faults, WordsBeyondFourGibibytesAreFound)
{
    const std::uint64_t four_gib = std::uint64_t {1} << 32;
    sparse_file(at("huge.exe"), four_gib + 100000, {{11000, "First"}, {four_gib + 10, "Beyond"}, {four_gib + 50001, "OddPlace"}});
    const auto result = run(runescan, {"huge.exe", "huge.dic"});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(read_file(at("HUGE.DIC")),
              header("HUGE.EXE") + "First\r\nFirst\r\nBeyond\r\nBeyond\r\nOddPlace\r\nOddPlace\r\n");
}

// Words read while the input changes may be from neither version: the run
// says so and ends as a failure, with the pairs written so far.
TEST_F(Faults, AnInputThatChangesWhileScannedEndsTheRun)
{
    for (const bool shrink : {true, false}) {
        sparse_file(at("big.exe"), std::uint64_t {6} << 30, {{11000, "Early"}, {std::uint64_t {5} << 30, "Late"}});
        testing::RunningTool tool(runescan, {"big.exe", "big.dic"}, dir_.path(), {});
        ASSERT_TRUE(wait_for([&] { return tool.output().find(big5("開始搜尋字元")) != std::string::npos; }));
        if (shrink) {
            fs::resize_file(at("big.exe"), 20000);
        } else { // rewritten in place, the length kept
            std::fstream file(at("big.exe"), std::ios::in | std::ios::out | std::ios::binary);
            file.seekp(30000);
            file.write("rewritten", 9);
        }
        const auto result = tool.wait();
        EXPECT_EQ(result.status, 1) << shrink;
        EXPECT_EQ(result.errors, "runescan: the input changed while it was read\n") << shrink;
        EXPECT_EQ(read_file(at("BIG.DIC")), header("BIG.EXE") + "Early\r\nEarly\r\n") << shrink;
    }
}

TEST_F(Faults, ACandidateTooLongFailsAndKeepsThePairsBefore)
{
    auto image = testing::filler_image(11000);
    put_utf16(image, 10500, std::string("Before") + '\0' + std::string(40000, 'a') + '\0');
    image.resize(image.size() + 1000, 0);
    write_file(at("prog.exe"), image);
    const auto result = run(runescan, {"prog.exe", "out.dic"});
    EXPECT_EQ(result.status, 1);
    EXPECT_TRUE(ends_with(result.output, big5("目前已經找到") + " 1 " + big5("句字元") + "\r\n" + failure_lines()));
    EXPECT_EQ(read_file(at("OUT.DIC")), header("PROG.EXE") + "Before\r\nBefore\r\n");
    EXPECT_EQ(result.errors, "runescan: the word at offset 10514 of the input is longer than 32767 characters\n");
}

TEST_F(Faults, MasterDeletedOrEmptiedWhileTheRunScans)
{
    // The master is read and indexed while the scan starts; the first word
    // sits 2 GiB into the file, and the master is taken away before it.
    sparse_file(at("prog.exe"), std::uint64_t {2} << 30, {{(std::uint64_t {2} << 30) - 4096, "Open"}});
    for (bool deleted : {true, false}) {
        write_file(at("DICTION.TXT"), "H\r\nOpen\r\nx\r\n");
        testing::RunningTool tool(runemap, {"prog.exe", "out.dic"}, dir_.path(), {});
        ASSERT_TRUE(wait_for([&] { return tool.output().find(big5(" 開始搜尋字元")) != std::string::npos; }));
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        if (deleted) fs::remove(at("DICTION.TXT"));
        else fs::resize_file(at("DICTION.TXT"), 0);
        const auto result = tool.wait();
        if (result.status == 0) { // the master as it was when the run began
            EXPECT_EQ(read_file(at("OUT.DIC")), header("PROG.EXE") + "Open\r\nx\r\n") << deleted;
        } else { // read too late, on a machine very busy: the failure comes after the word line
            EXPECT_EQ(result.status, 1) << deleted;
            EXPECT_TRUE(ends_with(result.output, failure_lines())) << deleted;
            EXPECT_EQ(read_file(at("OUT.DIC")), header("PROG.EXE") + "Open\r\n") << deleted;
        }
    }
}

TEST_F(Faults, ConsoleWriteErrorsNeverStopTheJob)
{
    write_file(at("prog.exe"), many_words(3000));
    std::string expected = header("PROG.EXE");
    for (int i = 0; i < 3000; ++i) {
        const std::string word = "Word" + std::to_string(100000 + i);
        expected += word + "\r\n" + word + "\r\n";
    }
    for (auto output : {RunOptions::Output::closed, RunOptions::Output::broken_pipe}) {
        RunOptions options;
        options.output = output;
        fs::remove(at("OUT.DIC"));
        EXPECT_EQ(run(runescan, {"prog.exe", "out.dic"}, options).status, 0);
        EXPECT_EQ(read_file(at("OUT.DIC")), expected);
    }
}

#ifndef _WIN32
TEST_F(Faults, InterruptionEndsAtAWordBoundaryWithEveryPairWritten)
{
    std::vector<std::pair<std::uint64_t, std::string>> words;
    for (std::uint64_t offset = 11000; offset < (std::uint64_t {64} << 30); offset += std::uint64_t {16} << 20)
        words.emplace_back(offset, "Word");
    sparse_file(at("long.exe"), std::uint64_t {64} << 30, words);
    for (int signal_number : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
        testing::RunningTool tool(runescan, {"long.exe", "out.dic"}, dir_.path(), {});
        ASSERT_TRUE(wait_for([&] { return tool.output().find(big5("目前已經找到") + " 2 ") != std::string::npos; }));
        ::kill(tool.pid(), signal_number);
        const auto result = tool.wait();
        EXPECT_EQ(result.status, 128 + signal_number);
        EXPECT_TRUE(ends_with(result.output, failure_lines()));
        const std::string dictionary = read_file(at("OUT.DIC"));
        EXPECT_EQ(dictionary.rfind(header("LONG.EXE"), 0), 0u);
        EXPECT_GE(checked_pairs(dictionary).size(), 4u);
        EXPECT_EQ(result.errors, "runescan: interrupted by " + platform::signal_name(signal_number) + "\n");
    }
}

// Under nohup or trap '' a signal stays ignored; the others still stop the run.
TEST_F(Faults, SignalsIgnoredAtTheStartStayIgnored)
{
    sparse_file(at("long.exe"), std::uint64_t {64} << 30, {{11000, "Word"}, {std::uint64_t {32} << 30, "Word"}});
    RunOptions options;
    options.ignored_signals = {SIGHUP, SIGINT, SIGQUIT};
    testing::RunningTool tool(runescan, {"long.exe", "out.dic"}, dir_.path(), options);
    ASSERT_TRUE(wait_for([&] { return tool.output().find(big5("目前已經找到") + " 1 ") != std::string::npos; }));
    for (int signal_number : {SIGHUP, SIGINT, SIGQUIT}) ::kill(tool.pid(), signal_number);
    EXPECT_FALSE(tool.ended_within(300));
    ::kill(tool.pid(), SIGTERM);
    const auto result = tool.wait();
    EXPECT_EQ(result.status, 128 + SIGTERM);
    EXPECT_EQ(result.errors, "runescan: interrupted by SIGTERM\n");
}

// A name's bytes from 80h are escaped where the terminal's character set is not UTF-8 (9Bh is a control to a Latin-1 terminal).
TEST_F(Faults, TheReasonLineHoldsNoEightBitByteOutsideUtf8)
{
    RunOptions options;
    options.environment = {"LANG=C"};
    const auto result = run(runescan, {"\xD4\x9B\x32\x4A.exe", "out.dic"}, options);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.errors, "runescan: no such input file \\xD4\\x9B2J.EXE\n");
}
#endif

TEST_F(Faults, InputAndMasterAreNeverWritten)
{
    const auto image = many_words(50);
    write_file(at("prog.exe"), image);
    const std::string master = "H\r\nWord100001\r\n" + big5("開啟") + "\r\n";
    write_file(at("DICTION.TXT"), master);
    const auto input_time = fs::last_write_time(at("prog.exe"));
    const auto master_time = fs::last_write_time(at("DICTION.TXT"));
#ifdef _WIN32
    const std::string device = "NUL";
#else
    const std::string device = "/dev/full";
#endif
    // (The finder may write a file named DICTION.TXT: that is how a master is made.)
    const std::vector<std::pair<std::string, std::vector<std::string>>> runs {
        {runescan, {"prog.exe", "out.dic"}}, {runescan, {"prog.exe", "prog.exe"}},
        {runescan, {"prog.exe", device}}, {runescan, {"diction.txt", "out.dic"}},
        {runescan, {"prog.exe", "diction.txt"}}, {runescan, {"out.dic", "prog.exe"}},
        {runemap, {"prog.exe", "out.dic"}},  {runemap, {"prog.exe", "prog.exe"}},
        {runemap, {"prog.exe", "diction.txt"}}, {runemap, {"prog.exe", device}},
        {runemap, {"diction.txt", "out.dic"}}};
    for (const auto& [program, arguments] : runs) {
        run(program, arguments);
        EXPECT_EQ(read_file(at("prog.exe")), std::string(image.begin(), image.end())) << arguments[1];
        EXPECT_EQ(read_file(at("DICTION.TXT")), master) << arguments[1];
    }
    EXPECT_EQ(fs::last_write_time(at("prog.exe")), input_time);
    EXPECT_EQ(fs::last_write_time(at("DICTION.TXT")), master_time);
#ifndef _WIN32
    // The files are opened without write access at all.
    const platform::File input = platform::open_for_reading(at("prog.exe").string());
    EXPECT_EQ(::fcntl(input.handle(), F_GETFL) & O_ACCMODE, O_RDONLY);
#endif
}

#ifndef _WIN32
// Windows names cannot hold control characters.
TEST_F(Faults, ACtrlZInTheInputNameStaysInTheHeader)
{
    write_file(at("a\x1A.exe"), many_words(2));
    const auto result = run(runescan, {"a\x1A.exe", "out.dic"});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(read_file(at("OUT.DIC")), header("A\x1A.EXE") + testing::finder_pairs({"Word100000", "Word100001"}));
    EXPECT_EQ(result.errors, "runescan: 2 pairs in OUT.DIC, 2 words\n");
}
#endif

TEST_F(Faults, ClosedStandardStreamsNeverReachTheDictionary)
{
    write_file(at("prog.exe"), many_words(3));
    RunOptions options;
    options.close_all_standard_streams = true;
    EXPECT_EQ(run(runescan, {"prog.exe", "out.dic"}, options).status, 0);
    EXPECT_EQ(read_file(at("OUT.DIC")),
              header("PROG.EXE") + testing::finder_pairs({"Word100000", "Word100001", "Word100002"}));
}

TEST_F(Faults, ADictionaryInUseByAnotherRunIsRefused)
{
    testing::RunResult result;
    write_file(at("prog.exe"), many_words(3));
    const std::string earlier = header("OLD.EXE") + "Open\r\nOpen\r\n";
    write_file(at("OUT.DIC"), earlier);
    {
#ifdef _WIN32
        const platform::File held = platform::open_for_writing(at("OUT.DIC").string());
        ASSERT_TRUE(platform::lock_exclusively(held));
#else
        const int held = ::open(at("OUT.DIC").c_str(), O_RDONLY);
        ASSERT_GE(held, 0);
        ASSERT_EQ(::flock(held, LOCK_EX), 0);
#endif
        result = run(runescan, {"prog.exe", "out.dic"});
#ifndef _WIN32
        ::close(held);
#endif
    }
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.errors, "runescan: refusing to write " + testing::name_used("out.dic", "OUT.DIC") +
                                 ": in use by another run\n");
    EXPECT_EQ(read_file(at("OUT.DIC")), earlier);
}

#ifndef _WIN32
TEST_F(Faults, AStopSignalEndsARunStalledOnItsOutput)
{
    write_file(at("prog.exe"), many_words(20000)); // far more progress lines than a pipe holds
    RunOptions options;
    options.output = RunOptions::Output::pipe; // read only at the end: the program stalls
    testing::RunningTool tool(runescan, {"prog.exe", "out.dic"}, dir_.path(), options);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ASSERT_FALSE(tool.ended_within(0)); // blocked on the full pipe
    ::kill(tool.pid(), SIGTERM);
    EXPECT_TRUE(tool.ended_within(5000));
    const auto result = tool.wait();
    EXPECT_EQ(result.status, 143);
    checked_pairs(read_file(at("OUT.DIC")));
}
#endif

#ifndef _WIN32
// runepo and runepatch stop as the other programs stop: the signal that came
// while they worked ends them with 128 + N before the new file takes its
// name; the old file stays and no temporary file is left.
TEST_F(Faults, TheHelpersStopOnASignalAndKeepTheOldFile)
{
    std::string big = header("BIG.EXE");
#ifdef RUNE_SANITIZED
    const int lines = 300000; // the sanitizers' build is slower by far
#else
    const int lines = 2000000;
#endif
    for (int i = 0; i < lines; ++i) big += testing::line("Word" + std::to_string(i)) + testing::line("Word" + std::to_string(i));
    write_file(at("BIG.DIC"), big);
    write_file(at("old.po"), "# my PO file\n");
    const std::string probe = PROBE_PATH;
    if (!probe.empty()) fs::copy_file(probe, at("probe.exe"));
    write_file(at("old.exe"), "MZ my old copy");
    struct Case {
        std::string program;
        std::vector<std::string> arguments;
        std::string kept;
    };
    std::vector<Case> cases {{testing::runepo, {"BIG.DIC", "old.po"}, "old.po"}};
    if (!probe.empty()) cases.push_back({testing::runepatch, {"probe.exe", "BIG.DIC", "old.exe"}, "old.exe"});
    for (const Case& c : cases) {
        for (int signal_number : {SIGINT, SIGTERM, SIGHUP}) {
            SCOPED_TRACE(c.program + " " + platform::signal_name(signal_number));
            const std::string before = read_file(at(c.kept));
            testing::RunningTool tool(c.program, c.arguments, dir_.path(), {});
            // Stopped while at work, the signal waits until it goes on.
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            ::kill(tool.pid(), SIGSTOP);
            ::kill(tool.pid(), signal_number);
            ::kill(tool.pid(), SIGCONT);
            const auto result = tool.wait();
            EXPECT_EQ(result.status, 128 + signal_number);
            EXPECT_NE(result.errors.find("interrupted by " + platform::signal_name(signal_number)), std::string::npos) << result.errors;
            EXPECT_EQ(read_file(at(c.kept)), before);
            for (const auto& entry : fs::directory_iterator(dir_.path()))
                EXPECT_EQ(entry.path().filename().string().find(".new-"), std::string::npos) << entry.path();
        }
    }
}
#endif

#ifndef _WIN32
// Temporary files that an ended run left beside a name are removed by the
// next run that writes the name; one that a run still writes (locked) stays.
TEST_F(Faults, TemporaryFilesLeftByAnEndedRunAreRemoved)
{
    write_file(at("prog.exe"), testing::executable_with({"Open", "Save"}));
    write_file(at("WORDS.DIC"), header("PROG.EXE") + testing::pairs({{"Open", big5("開啟")}}));
    write_file(at("DICTION.TXT"), header("OLD.EXE"));
    for (const std::string name : {"WORDS.BAK", "WORDS.PO"}) {
        write_file(at(name + ".new-left01"), "left by a run that was killed");
        write_file(at(name + ".new-live01"), "a run at work");
    }
    std::vector<int> live;
    for (const std::string name : {"WORDS.BAK", "WORDS.PO"}) {
        live.push_back(::open(at(name + ".new-live01").c_str(), O_RDONLY));
        ASSERT_EQ(::flock(live.back(), LOCK_EX), 0);
    }
    EXPECT_EQ(run(runepo, {"WORDS.DIC", "WORDS.PO"}).status, 0);
    EXPECT_EQ(run(runemap, {"prog.exe", "WORDS.DIC"}).status, 0);
    for (int handle : live) ::close(handle);
    for (const std::string name : {"WORDS.BAK", "WORDS.PO"}) {
        EXPECT_FALSE(fs::exists(at(name + ".new-left01"))) << name;
        EXPECT_EQ(read_file(at(name + ".new-live01")), "a run at work") << name;
    }
}
#endif

} // namespace
} // namespace rune
