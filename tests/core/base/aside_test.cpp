// Work done aside: its result, or its failure thrown where the result is
// asked for; a result that cannot be moved; what the work used still there
// when the Aside goes on the failure path.
#include "core/base/aside.hpp"
#include "core/base/failure.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <stdexcept>
#include <string>

namespace rune {
namespace {

struct Fixed {
    explicit Fixed(int n) : value(std::make_unique<int>(n)) {}
    Fixed(const Fixed&) = delete;
    Fixed(Fixed&&) = delete;
    std::unique_ptr<int> value;
};

TEST(Aside, GivesTheResultOrThrowsTheFailureWhereTheResultIsAsked)
{
    std::string read = "made aside";
    Aside<std::string> copy([&read] { return read + "!"; });
    EXPECT_EQ(copy.result(), "made aside!");
    EXPECT_EQ(copy.result(), "made aside!"); // asked again, the same

    Aside<Fixed> fixed([] { return Fixed(7); });
    EXPECT_EQ(*fixed.result().value, 7);

    Aside<int> failing([]() -> int { throw Failure("cannot read it"); });
    EXPECT_THROW(failing.result(), Failure);
    EXPECT_THROW(failing.result(), Failure);
}

TEST(Aside, IsWaitedForWhenItGoesUnasked)
{
    std::atomic<int> done {0};
    {
        Aside<int> unasked([&done] {
            for (int i = 0; i < 1000000; ++i) done.fetch_add(1, std::memory_order_relaxed);
            return 0;
        });
    }
    EXPECT_EQ(done.load(), 1000000);
}

} // namespace
} // namespace rune
