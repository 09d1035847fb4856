#pragma once
// The benches' one way of timing a step: the median of several runs, in milliseconds.

#include <QElapsedTimer>
#include <algorithm>
#include <functional>
#include <vector>

namespace velmora::bench {

inline double medianMs(int runs, const std::function<void()>& f)
{
    std::vector<double> t;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        f();
        t.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    std::sort(t.begin(), t.end());
    return t[t.size() / 2];
}

} // namespace velmora::bench
