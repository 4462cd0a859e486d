/*
 * Checks that WordTally counts different words without regard to case, overall and by kind, first
 * exactly and then, past exact_limit, as an estimate. The wording of say() is checked in both
 * states.
 */
#include "core/word_tally.hpp"

#include <gtest/gtest.h>

#include <string>

namespace rune {
namespace {

TEST(WordTally, CountsDifferentWordsWithoutCaseAndByKind)
{
    WordTally tally;
    for (const char* word : {"Open", "OPEN", "open", "Save"}) tally.add(word, 0);
    tally.add("Exit", 1);
    tally.add("EXIT", 0); // a word keeps the kind it first came with
    EXPECT_TRUE(tally.exact());
    EXPECT_EQ(tally.different(), 3u);
    EXPECT_EQ(tally.different(0), 2u);
    EXPECT_EQ(tally.different(1), 1u);
    EXPECT_EQ(tally.say(3), "3");
}

TEST(WordTally, ExactUpToItsLimitThenEstimatedClosely)
{
    WordTally tally;
    const std::size_t limit = WordTally::exact_limit;
    for (std::size_t i = 0; i < limit; ++i) tally.add("Word" + std::to_string(i), static_cast<int>(i % 2));
    // Only the case differs, so a tally already at its limit must stay exact.
    for (std::size_t i = 0; i < limit; i += 7) tally.add("WORD" + std::to_string(i)); // repeats
    EXPECT_TRUE(tally.exact());
    EXPECT_EQ(tally.different(), limit);
    // Kind 1 has the odd numbers below limit, which integer division counts: for 5 they are 1 and
    // 3, so 2.
    EXPECT_EQ(tally.different(1), limit / 2);
    const std::size_t total = 3 * limit;
    for (std::size_t i = limit; i < total; ++i) tally.add("Word" + std::to_string(i), static_cast<int>(i % 2));
    for (std::size_t i = 0; i < total; i += 3) tally.add("word" + std::to_string(i), static_cast<int>(i % 2));
    EXPECT_FALSE(tally.exact());
    EXPECT_NEAR(static_cast<double>(tally.different()), static_cast<double>(total), total * 0.02);
    // Each kind holds half the words, so this is again 2% of the expected count.
    EXPECT_NEAR(static_cast<double>(tally.different(0)), static_cast<double>(total / 2), total * 0.01);
    EXPECT_EQ(tally.say(5), "about 5");
}

} // namespace
} // namespace rune
