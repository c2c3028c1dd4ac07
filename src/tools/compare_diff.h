// The sequence diff under document comparison: Myers' O((N+M)D) algorithm in
// linear space (the middle-snake recursion), over sequences of integer keys
// (paragraphs, table rows and words are interned to keys first).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace bb::tools {

// The pairs (i, j) with a[i] == b[j] of one longest common subsequence, in
// increasing order of both.
std::vector<std::pair<std::size_t, std::size_t>> longestCommonSubsequence(const std::vector<std::int32_t>& a,
                                                                          const std::vector<std::int32_t>& b);

// Hands out one small integer per distinct string, so sequences of words or
// paragraphs compare as integers.
class KeyInterner {
public:
    std::int32_t key(const std::string& s) {
        auto [it, added] = keys_.emplace(s, static_cast<std::int32_t>(keys_.size()));
        return it->second;
    }

private:
    std::unordered_map<std::string, std::int32_t> keys_;
};

// Dice's coefficient of two key multisets (1: the same keys, 0: none shared);
// two empty sequences are alike. The keys must be sorted.
double similarity(const std::vector<std::int32_t>& sortedA, const std::vector<std::int32_t>& sortedB);

// Pairs the elements of two gaps between common elements (old [0, n), new
// [0, m)) that are alike enough to be shown as an edit of each other rather
// than a removal and an insertion: an order-keeping alignment that maximises
// the summed likeness of its pairs. `alike(i, j)` returns the likeness, or a
// negative value for elements that must not pair.
template <class Alike>
std::vector<std::pair<std::size_t, std::size_t>> alignGap(std::size_t n, std::size_t m, Alike alike);

} // namespace bb::tools

#include "tools/compare_diff_impl.h"
