#pragma once

#include <algorithm>
#include <vector>

namespace quorvi::bench {

// The largest value of one figure over several runs (0 with no run): what a counter reports
// where the worst run is what a user meets.
template <typename Figures> double largest(const std::vector<Figures>& runs, double Figures::*field)
{
    double most = 0;
    for (const Figures& f : runs)
        most = std::max(most, f.*field);
    return most;
}

} // namespace quorvi::bench
