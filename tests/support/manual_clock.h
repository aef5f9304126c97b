#pragma once

#include <algorithm>
#include <chrono>
#include <functional>
#include <vector>

#include <QCoreApplication>

#include "services/sync_worker.h"

namespace kelvora::test {

// One-shot timers on a clock the test moves by hand.
class ManualClock final : public WorkerClock {
public:
    void startPeriodic(std::chrono::milliseconds, std::function<void()>) override {}
    void stopPeriodic() override {}
    bool isPeriodicRunning() const override { return false; }
    void singleShot(std::chrono::milliseconds delay, std::function<void()> done) override
    {
        m_shots.push_back({m_now + delay, std::move(done)});
    }

    // Moves the time on, firing what falls due, in order, and letting the
    // events each one causes run.
    void advance(std::chrono::milliseconds by)
    {
        const auto until = m_now + by;
        for (;;) {
            auto due = std::min_element(m_shots.begin(), m_shots.end(),
                                        [](const Shot &a, const Shot &b) { return a.at < b.at; });
            if (due == m_shots.end() || due->at > until)
                break;
            m_now = due->at;
            std::function<void()> done = std::move(due->done);
            m_shots.erase(due);
            done();
            QCoreApplication::processEvents();
        }
        m_now = until;
        QCoreApplication::processEvents();
    }

private:
    struct Shot {
        std::chrono::milliseconds at;
        std::function<void()> done;
    };
    std::chrono::milliseconds m_now{0};
    std::vector<Shot> m_shots;
};

} // namespace kelvora::test
