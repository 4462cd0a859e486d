/*
 * Checks a count of different words that ignores case and is kept by kind. Up to a limit the count
 * is exact; beyond it, it is an estimate, and say marks the number as such. Words come in singly
 * or in batches filled by several threads, and both ways must give the same counts.
 */
#include "core/run/word_tally.hpp"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace rune {
namespace {

// 997 leaves 1 when divided by 4, so full points fall to the four threads in turn: 0, 997, 1994
// and 2991 belong to threads 0, 1, 2 and 3.
bool batch_full(std::size_t i) { return i % 997 == 0; }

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
    // No kind is given here, yet the counts by kind stay as they were, since these words are
    // already known.
    for (std::size_t i = 0; i < limit; i += 7) tally.add("WORD" + std::to_string(i)); // repeats
    EXPECT_TRUE(tally.exact());
    EXPECT_EQ(tally.different(), limit);
    EXPECT_EQ(tally.different(1), limit / 2);
    const std::size_t total = 3 * limit;
    for (std::size_t i = limit; i < total; ++i) tally.add("Word" + std::to_string(i), static_cast<int>(i % 2));
    for (std::size_t i = 0; i < total; i += 3) tally.add("word" + std::to_string(i), static_cast<int>(i % 2));
    EXPECT_FALSE(tally.exact());
    EXPECT_NEAR(static_cast<double>(tally.different()), static_cast<double>(total), total * 0.02);
    // Even numbers have kind 0, which makes half of the total; 1% of the total is 2% of that half.
    EXPECT_NEAR(static_cast<double>(tally.different(0)), static_cast<double>(total / 2), total * 0.01);
    EXPECT_EQ(tally.say(5), "about 5");
}

TEST(WordTally, BatchesFromSeveralThreadsCountAsOneThreadDoes)
{
    // Below the exact limit and beyond it: the estimate too is the same,
    // whatever the order the words came in.
    for (std::size_t total : {std::size_t {100000}, 3 * WordTally::exact_limit}) {
        WordTally alone, together;
        for (std::size_t i = 0; i < total; ++i) alone.add("Word" + std::to_string(i), static_cast<int>(i % 3 == 0));
        std::vector<std::thread> threads;
        constexpr std::size_t count = 4;
        for (std::size_t t = 0; t < count; ++t)
            threads.emplace_back([&, t] {
                WordTally::Batch batch;
                for (std::size_t i = t; i < total; i += count) {
                    batch.add("WORD" + std::to_string(i), static_cast<int>(i % 3 == 0));
                    if (batch_full(i)) together.add(batch);
                }
                // Hands over the words gathered since the last full point; without it they would
                // be missing from the count.
                together.add(batch);
            });
        // Single words arrive here while the threads add batches, so the tally has to take both at
        // once. The kind depends on i alone, so it does not matter which spelling comes first.
        for (std::size_t i = 0; i < total; i += 5) together.add("word" + std::to_string(i), static_cast<int>(i % 3 == 0));
        for (std::thread& thread : threads) thread.join();
        EXPECT_EQ(together.exact(), alone.exact()) << total;
        EXPECT_EQ(together.different(), alone.different()) << total;
        EXPECT_EQ(together.different(0), alone.different(0)) << total;
        EXPECT_EQ(together.different(1), alone.different(1)) << total;
    }
}

} // namespace
} // namespace rune
