#pragma once
// What every benchmark here reports: medians over interleaved runs.

#include <algorithm>
#include <vector>

namespace qarvel::bench {

inline double Median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const std::size_t half = values.size() / 2;
    return values.size() % 2 ? values[half] : (values[half - 1] + values[half]) / 2;
}

}  // namespace qarvel::bench
