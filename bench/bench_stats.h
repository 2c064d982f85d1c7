#pragma once
// What every benchmark here reports: medians over interleaved runs.

#include <algorithm>
#include <vector>

namespace qarvel::bench {

template <class T>
T Median(std::vector<T> values) {
    if (values.empty()) return T{};
    std::sort(values.begin(), values.end());
    const std::size_t half = values.size() / 2;
    return values.size() % 2 ? values[half] : (values[half - 1] + values[half]) / 2;
}

}  // namespace qarvel::bench
