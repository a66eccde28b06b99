/*
 * Checks Handle's ownership rules with a free function that logs every pointer it gets. A move
 * hands the pointer over without freeing, and an empty or null handle frees nothing. Assigning
 * frees the old pointer at once, out() frees before it exposes its slot, and release() gives the
 * pointer away unfreed.
 */
#include "base/handle.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace orvik {
namespace {

// Every free is recorded, so a missed or a second one shows.
std::vector<int*> g_freed;
void record_free(int* p) { g_freed.push_back(p); }
using IntHandle = Handle<int, record_free>;

class HandleTest : public ::testing::Test {
protected:
    // The log is global, so it is cleared before each test to hold only that test's frees.
    void SetUp() override { g_freed.clear(); }
    // Only the addresses of a and b are used, to tell frees apart. They are never released as real
    // memory.
    int a = 1, b = 2;
};

TEST_F(HandleTest, FreesWhatItHoldsOnceWhereverItWasMoved) {
    {
        IntHandle first(&a);
        IntHandle second(std::move(first));
        IntHandle third;
        third = std::move(second);
        // Moved-from handles read null, which is why leaving the scope frees &a only once.
        EXPECT_EQ(first.get(), nullptr);
        EXPECT_EQ(second.get(), nullptr);
        EXPECT_EQ(third.get(), &a);
        EXPECT_TRUE(g_freed.empty());
    }
    EXPECT_EQ(g_freed, std::vector<int*>{&a});
}

TEST_F(HandleTest, AnEmptyHandleFreesNothing) {
    { IntHandle none; }
    { IntHandle null(nullptr); }
    EXPECT_TRUE(g_freed.empty());
}

TEST_F(HandleTest, ReplacingWhatItHoldsFreesTheOldAtOnce) {
    IntHandle h(&a);
    h = IntHandle(&b);
    EXPECT_EQ(g_freed, std::vector<int*>{&a});
    EXPECT_EQ(h.get(), &b);
}

TEST_F(HandleTest, OutFreesTheOldBeforeItIsFilledAgain) {
    IntHandle h(&a);
    int** slot = h.out();
    // out() has already freed the old pointer and nulled its slot before anything is written
    // through it.
    EXPECT_EQ(g_freed, std::vector<int*>{&a});
    EXPECT_EQ(*slot, nullptr);
    *slot = &b;  // as a C function fills its out-parameter
    EXPECT_EQ(h.get(), &b);
    // Assigning an empty handle frees &b, so the log holds both pointers in the order they were
    // given up.
    h = IntHandle();
    EXPECT_EQ(g_freed, (std::vector<int*>{&a, &b}));
}

TEST_F(HandleTest, ReleaseHandsOverWithoutFreeing) {
    int* given = nullptr;
    {
        IntHandle h(&a);
        given = h.release();
        // After release the handle tests false, so its destructor has nothing to free.
        EXPECT_FALSE(h);
    }
    EXPECT_EQ(given, &a);
    EXPECT_TRUE(g_freed.empty());
}

}  // namespace
}  // namespace orvik
