// The figures the benchmarks print: medians of alternated runs, durations in seconds.
#pragma once

#include <algorithm>
#include <chrono>
#include <vector>

namespace clipora::bench {

using Clock = std::chrono::steady_clock;

inline double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2.0;
}

inline double Seconds(Clock::duration d)
{
    return std::chrono::duration<double>(d).count();
}

}  // namespace clipora::bench
