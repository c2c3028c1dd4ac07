// The template part of compare_diff.h.
#pragma once

#include <algorithm>
#include <vector>

namespace bb::tools {

template <class Alike>
std::vector<std::pair<std::size_t, std::size_t>> alignGap(std::size_t n, std::size_t m, Alike alike) {
    std::vector<std::pair<std::size_t, std::size_t>> pairs;
    if (n == 0 || m == 0) return pairs;
    // A full alignment table only for gaps of a sensible size; a wholly
    // rewritten document pairs its elements in order instead.
    if (n * m > 250000) {
        for (std::size_t i = 0; i < std::min(n, m); ++i)
            if (alike(i, i) >= 0) pairs.emplace_back(i, i);
        return pairs;
    }
    // best[i][j]: the best summed likeness aligning old [i, n) with new [j, m).
    std::vector<double> best((n + 1) * (m + 1), 0.0);
    std::vector<unsigned char> move((n + 1) * (m + 1), 0);  // 0 skip old, 1 skip new, 2 pair
    auto at = [m](std::size_t i, std::size_t j) { return i * (m + 1) + j; };
    for (std::size_t i = n; i-- > 0;) {
        for (std::size_t j = m; j-- > 0;) {
            double skipOld = best[at(i + 1, j)];
            double skipNew = best[at(i, j + 1)];
            double v = skipOld;
            unsigned char mv = 0;
            if (skipNew > v) { v = skipNew; mv = 1; }
            double a = alike(i, j);
            if (a >= 0 && best[at(i + 1, j + 1)] + a > v) { v = best[at(i + 1, j + 1)] + a; mv = 2; }
            best[at(i, j)] = v;
            move[at(i, j)] = mv;
        }
    }
    std::size_t i = 0, j = 0;
    while (i < n && j < m) {
        switch (move[at(i, j)]) {
        case 2: pairs.emplace_back(i, j); ++i; ++j; break;
        case 1: ++j; break;
        default: ++i; break;
        }
    }
    return pairs;
}

} // namespace bb::tools
