/*
 * Checks that window numbers come out as 1, 2, 3 and so on, without gaps or repeats, even when
 * several threads draw them at once. The first two tests each use a counter of their own, while
 * the last one depends on state shared by the whole process.
 */
#include "core/policies/window_labels.h"

#include <gtest/gtest.h>

#include <set>
#include <thread>
#include <vector>

TEST(WindowLabels, NumbersAreTakenInOrderAndNeverReused) {
    velmo::WindowCounter counter;
    EXPECT_EQ(velmo::documentWindowLabel(counter.take()), "document-1");
    EXPECT_EQ(velmo::documentWindowLabel(counter.take()), "document-2");
    EXPECT_EQ(velmo::documentWindowLabel(counter.take()), "document-3");
    EXPECT_EQ(velmo::documentWindowLabel(counter.take()), "document-4");
}

TEST(WindowLabels, ConcurrentRequestsNeverShareANumber) {
    velmo::WindowCounter counter;
    constexpr int kThreads = 8, kEach = 5000;
    std::vector<std::vector<uint64_t>> taken(kThreads);
    std::vector<std::thread> threads;
    threads.reserve(kThreads);
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < kEach; ++i) taken[t].push_back(counter.take());
        });
    for (auto& t : threads) t.join();
    std::set<uint64_t> all;
    for (const auto& list : taken) all.insert(list.begin(), list.end());
    // 40000 distinct values with minimum 1 and maximum 40000 leave no room for a gap.
    EXPECT_EQ(all.size(), size_t{kThreads} * kEach);
    EXPECT_EQ(*all.begin(), 1u);
    EXPECT_EQ(*all.rbegin(), uint64_t{kThreads} * kEach);
}

// Passes only if nothing earlier in the same process has called nextDocumentWindowLabel().
TEST(WindowLabels, TheProcessCounterStartsAtOne) {
    EXPECT_EQ(velmo::nextDocumentWindowLabel(), "document-1");
    EXPECT_EQ(velmo::nextDocumentWindowLabel(), "document-2");
}
