// The pager every paged list uses: one page request in flight, the end of
// the list, and late answers dropped.
#include <engine/clock.h>

#include "../support/app_fixture.h"
#include "shell/pager.h"

namespace {

class PagerTest : public ::testing::Test {
protected:
    // Makes sure the shared runtime exists before a test asks for a page. Its clock is stepped, so
    // the guard time passes through step without real waiting.
    void SetUp() override { testRuntime(); }
    void step(double ms) { testRuntime().step(ms); }
    // Ten rows make a full page: arrived(10) moves on to the next page, while arrived(3) marks the
    // end.
    shell::Pager pager{10};
};

}  // namespace

// An answer goes through two calls in order: accept matches it to the open request, then arrived
// counts its rows and moves the page on. At the end the page reads -1 and request returns nothing.
TEST_F(PagerTest, OneRequestInFlightAndPagesUpToAShortOne) {
    auto first = pager.request();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->page, 1);
    EXPECT_FALSE(pager.request()) << "page 1 is on its way";
    ASSERT_TRUE(pager.accept(*first));
    pager.arrived(10);
    auto second = pager.request();
    ASSERT_TRUE(second);
    EXPECT_EQ(second->page, 2);
    ASSERT_TRUE(pager.accept(*second));
    pager.arrived(3);
    EXPECT_TRUE(pager.atEnd());
    EXPECT_EQ(pager.page(), -1);
    EXPECT_FALSE(pager.request()) << "nothing after the last page";
}

TEST_F(PagerTest, ALatePageAfterANewSearchIsDropped) {
    auto old = pager.request();
    ASSERT_TRUE(old);
    pager.restart();  // a new keyword, sort or filter
    auto fresh = pager.request();
    ASSERT_TRUE(fresh) << "the new search does not wait for the old page";
    EXPECT_EQ(fresh->page, 1);
    // A refused answer must not be followed by arrived, or the old search's rows would advance the
    // new search's page.
    EXPECT_FALSE(pager.accept(*old)) << "the old search's page arrives late";
    EXPECT_TRUE(pager.inFlight()) << "and does not free the new search's request";
    EXPECT_TRUE(pager.accept(*fresh));
    pager.arrived(10);
    EXPECT_EQ(pager.page(), 2);

    // A request made just before a restart is dropped as well.
    auto beforeRestart = pager.request();
    ASSERT_TRUE(beforeRestart);
    pager.restart();
    EXPECT_FALSE(pager.accept(*beforeRestart));
    EXPECT_EQ(pager.page(), 1);
}

TEST_F(PagerTest, AnAnswerThatNeverComesBlocksPagingForTheGuardOnly) {
    auto lost = pager.request();
    ASSERT_TRUE(lost);
    step(shell::Pager::kInFlightGuardMs - 100);
    EXPECT_FALSE(pager.request());
    // Together with the step above this makes the guard plus 100 ms, just past it. No rows have
    // arrived, so the same page 1 is asked for again.
    step(200);
    auto again = pager.request();
    ASSERT_TRUE(again) << "asked again after the guard";
    EXPECT_EQ(again->page, 1);
    EXPECT_FALSE(pager.accept(*lost)) << "the first request's answer, should it still come, is superseded";
    EXPECT_TRUE(pager.accept(*again));
}
