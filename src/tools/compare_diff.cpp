#include "tools/compare_diff.h"

#include <algorithm>

namespace bb::tools {
namespace {

using Key = std::int32_t;
using Pairs = std::vector<std::pair<std::size_t, std::size_t>>;

struct Snake {
    long x0, y0, x1, y1;  // from (x0, y0) to (x1, y1), relative to the slice
};

// Myers' middle snake of a[aLo, aHi) against b[bLo, bHi): the diagonal run
// in the middle of one shortest edit script, searched from both ends at once.
Snake middleSnake(const Key* a, long n, const Key* b, long m, std::vector<long>& vf, std::vector<long>& vb) {
    const long max = (n + m + 1) / 2 + 1;
    const long delta = n - m;
    const bool odd = (delta & 1) != 0;
    vf.assign(static_cast<std::size_t>(2 * max + 3), 0);
    vb.assign(static_cast<std::size_t>(2 * max + 3), 0);
    const long off = max + 1;
    for (long d = 0; d <= max; ++d) {
        for (long k = -d; k <= d; k += 2) {
            long x = (k == -d || (k != d && vf[off + k - 1] < vf[off + k + 1])) ? vf[off + k + 1] : vf[off + k - 1] + 1;
            long y = x - k;
            const long x0 = x, y0 = y;
            while (x < n && y < m && a[x] == b[y]) { ++x; ++y; }
            vf[off + k] = x;
            const long kb = delta - k;  // the same diagonal seen from the end
            if (odd && kb >= -(d - 1) && kb <= d - 1 && vf[off + k] + vb[off + kb] >= n)
                return {x0, y0, x, y};
        }
        for (long k = -d; k <= d; k += 2) {
            long x = (k == -d || (k != d && vb[off + k - 1] < vb[off + k + 1])) ? vb[off + k + 1] : vb[off + k - 1] + 1;
            long y = x - k;
            const long x0 = x, y0 = y;
            while (x < n && y < m && a[n - 1 - x] == b[m - 1 - y]) { ++x; ++y; }
            vb[off + k] = x;
            const long kf = delta - k;
            if (!odd && kf >= -d && kf <= d && vf[off + kf] + vb[off + k] >= n)
                return {n - x, m - y, n - x0, m - y0};
        }
    }
    return {0, 0, 0, 0};  // not reached for a valid pair of slices
}

void lcs(const Key* a, std::size_t aBase, long n, const Key* b, std::size_t bBase, long m, Pairs& out,
         std::vector<long>& vf, std::vector<long>& vb) {
    // Common head and tail need no search.
    long head = 0;
    while (head < n && head < m && a[head] == b[head]) ++head;
    for (long i = 0; i < head; ++i) out.emplace_back(aBase + static_cast<std::size_t>(i), bBase + static_cast<std::size_t>(i));
    a += head; b += head; n -= head; m -= head;
    aBase += static_cast<std::size_t>(head); bBase += static_cast<std::size_t>(head);
    long tail = 0;
    while (tail < n && tail < m && a[n - 1 - tail] == b[m - 1 - tail]) ++tail;
    n -= tail; m -= tail;
    if (n > 0 && m > 0) {
        Snake s = middleSnake(a, n, b, m, vf, vb);
        const bool shrinks = !(s.x0 == 0 && s.y0 == 0 && s.x1 == n && s.y1 == m) &&
                             !(s.x0 == 0 && s.y0 == 0 && s.x1 == 0 && s.y1 == 0) &&
                             !(s.x0 == n && s.y0 == m);
        if (shrinks) {
            lcs(a, aBase, s.x0, b, bBase, s.y0, out, vf, vb);
            for (long i = 0; i < s.x1 - s.x0; ++i)
                out.emplace_back(aBase + static_cast<std::size_t>(s.x0 + i), bBase + static_cast<std::size_t>(s.y0 + i));
            lcs(a + s.x1, aBase + static_cast<std::size_t>(s.x1), n - s.x1, b + s.y1,
                bBase + static_cast<std::size_t>(s.y1), m - s.y1, out, vf, vb);
        }
        // A snake that does not split the slice can only come from slices
        // with nothing in common: no pairs.
    }
    for (long i = 0; i < tail; ++i)
        out.emplace_back(aBase + static_cast<std::size_t>(n + i), bBase + static_cast<std::size_t>(m + i));
}

} // namespace

Pairs longestCommonSubsequence(const std::vector<std::int32_t>& a, const std::vector<std::int32_t>& b) {
    Pairs out;
    std::vector<long> vf, vb;
    lcs(a.data(), 0, static_cast<long>(a.size()), b.data(), 0, static_cast<long>(b.size()), out, vf, vb);
    return out;
}

double similarity(const std::vector<std::int32_t>& a, const std::vector<std::int32_t>& b) {
    if (a.empty() && b.empty()) return 1.0;
    std::size_t i = 0, j = 0, common = 0;
    while (i < a.size() && j < b.size()) {
        if (a[i] == b[j]) { ++common; ++i; ++j; }
        else if (a[i] < b[j]) ++i;
        else ++j;
    }
    return 2.0 * static_cast<double>(common) / static_cast<double>(a.size() + b.size());
}

} // namespace bb::tools
