// The counted tree's leaf reading finds what a query of the tree finds, whatever proxies were made,
// moved and destroyed before (freed nodes are reused, the node array grows past its first size).
#include "game/world/core/CountedTree.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <vector>

namespace {

// A square box around a centre: half 0.5 gives the one-metre proxies, larger halves the query
// windows.
b2AABB boxAt(float x, float y, float half = 0.5f) {
    b2AABB box;
    box.lowerBound = b2Vec2(x - half, y - half);
    box.upperBound = b2Vec2(x + half, y + half);
    return box;
}

// The reference answer, from the tree's own query. The callback returns true to keep the query
// going; false would end it at the first hit.
std::set<intptr_t> queried(const CountedTree& tree, const b2AABB& window) {
    struct Collector {
        const CountedTree* tree;
        std::set<intptr_t> found;
        bool QueryCallback(int32 proxy) {
            found.insert(reinterpret_cast<intptr_t>(tree->GetUserData(proxy)));
            return true;
        }
    } collector{&tree, {}};
    tree.Query(&collector, window);
    return collector.found;
}

// The answer under test. The insertion is checked because a set alone would hide a proxy that was
// reported twice.
std::set<intptr_t> read(const CountedTree& tree, const b2AABB& window) {
    std::set<intptr_t> found;
    tree.forEachOverlapping(window, [&](void* data) {
        // Each proxy once.
        EXPECT_TRUE(found.insert(reinterpret_cast<intptr_t>(data)).second);
    });
    return found;
}

// One history of a tree, its steps applied in the order of the fields.
struct Churn {
    const char* name;
    int32_t made;         // proxies made in a row, user data 1, 2, ...
    int32_t destroyEvery; // then every n-th of them destroyed (0: none)
    int32_t moveEvery;    // then every n-th survivor moved 40 m up (0: none)
    int32_t madeAgain;    // then more made, into the freed nodes first
};

class CountedTreeTest : public testing::TestWithParam<Churn> {};

TEST_P(CountedTreeTest, ReadsTheLeavesAQueryFinds) {
    const Churn& churn = GetParam();
    CountedTree tree;
    std::vector<int32_t> proxies;
    std::vector<float> xs;
    // Counts on through both calls of make, so user data stays unique and is never null.
    intptr_t next = 1;
    auto make = [&](int32_t count) {
        for (int32_t i = 0; i < count; ++i, ++next) {
            // The places repeat after 37 proxies: numbers 1 and 38 both stand at 1.5 m, so longer
            // rows hold boxes that coincide.
            const float x = static_cast<float>(next % 37) * 1.5f;
            proxies.push_back(tree.CreateProxy(boxAt(x, 0.0f), reinterpret_cast<void*>(next)));
            xs.push_back(x);
        }
    };
    make(churn.made);
    int32_t living = churn.made;
    // Index 0 always counts as an n-th: 70 proxies with every third destroyed lose 0, 3, ... 69,
    // which is 24, and 46 live on. The test for a positive step also keeps the remainder from
    // dividing by zero.
    for (size_t i = 0; churn.destroyEvery > 0 && i < proxies.size(); ++i) {
        if (i % static_cast<size_t>(churn.destroyEvery) == 0) {
            tree.DestroyProxy(proxies[i]);
            // Marks the proxy as gone, so that the next loop does not move a freed node.
            proxies[i] = -1;
            --living;
        }
    }
    for (size_t i = 0; churn.moveEvery > 0 && i < proxies.size(); ++i) {
        // Goes by the index in the whole row, not among the survivors: with 2 and 5, the multiples
        // of 5 that are left are 5, 15, ... 65, so seven move.
        if (proxies[i] >= 0 && i % static_cast<size_t>(churn.moveEvery) == 0) {
            tree.MoveProxy(proxies[i], boxAt(xs[i], 40.0f), b2Vec2_zero);
        }
    }
    make(churn.madeAgain);
    living += churn.madeAgain;
    EXPECT_EQ(tree.proxyCount(), living);

    const b2AABB everywhere = boxAt(0.0f, 0.0f, 1000.0f);
    // Covers 10 to 30 m across and 10 m either side of the ground row; the window above starts at
    // 10 m, so it meets only moved proxies.
    const b2AABB ground = boxAt(20.0f, 0.0f, 10.0f);
    const b2AABB above = boxAt(20.0f, 40.0f, 30.0f);
    const b2AABB nowhere = boxAt(500.0f, 500.0f);
    for (const b2AABB& window : {everywhere, ground, above, nowhere}) {
        EXPECT_EQ(read(tree, window), queried(tree, window));
    }
    // Comparing the two readings would miss proxies that both lose, so the full window is also
    // held against the count.
    EXPECT_EQ(read(tree, everywhere).size(), static_cast<size_t>(living));
}

// The names become test name suffixes, so they must be unique and free of spaces. In the last case
// 40 lose 10 and gain 60, leaving 90.
INSTANTIATE_TEST_SUITE_P(Churns, CountedTreeTest,
                         testing::Values(Churn{"empty", 0, 0, 0, 0}, Churn{"one", 1, 0, 0, 0},
                                         Churn{"allDestroyed", 12, 1, 0, 0},
                                         Churn{"grownPastFirstSize", 70, 0, 0, 0},
                                         Churn{"holes", 70, 3, 0, 0}, Churn{"moved", 70, 0, 4, 0},
                                         Churn{"holesRefilled", 70, 2, 5, 20},
                                         Churn{"refilledPastHoles", 40, 4, 3, 60}),
                         [](const testing::TestParamInfo<Churn>& info) { return info.param.name; });

} // namespace
