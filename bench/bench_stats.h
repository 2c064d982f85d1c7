#pragma once
// What every benchmark here reports: medians over interleaved runs.

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace qarvel::bench {

template <class T>
T Median(std::vector<T> values) {
    if (values.empty()) return T{};
    std::sort(values.begin(), values.end());
    const std::size_t half = values.size() / 2;
    return values.size() % 2 ? values[half] : (values[half - 1] + values[half]) / 2;
}

// The last line qarvel-cli writes on standard error with QARVEL_REPORT_WAITS: the milliseconds
// it took and those it asked to wait; false when there is none.
inline bool ReportedWaits(const std::string& err, double& tookMs, double& waitedMs) {
    const auto at = err.rfind("qarvel-cli: ");
    unsigned took = 0;
    unsigned long long waited = 0;
    if (at == std::string::npos ||
        std::sscanf(err.c_str() + at, "qarvel-cli: %u ms, requested waits %llu ms", &took, &waited) != 2)
        return false;
    tookMs = took;
    waitedMs = static_cast<double>(waited);
    return true;
}

}  // namespace qarvel::bench
