/*
 * Tests AsyncQueue and AsyncMutex, driven through the Qt event loop by runTask. Timers fire inside
 * that loop while a coroutine is suspended in next() or lock(). takeAll drains a queue until
 * next() gives no value, which the first test relies on after close(). The mutex test starts three
 * holders at once and checks that they take turns in arrival order.
 */
#include <gtest/gtest.h>

#include <QCoroTimer>
#include <QElapsedTimer>
#include <QTimer>

#include "core/utils/async_mutex.h"
#include "core/utils/async_queue.h"
#include "support/run_task.h"

namespace kelvora {
namespace {

using namespace std::chrono_literals;

// The loop ends when next() yields nullopt, meaning closed and drained; a timeout throws
// TimeoutError instead and aborts the whole drain.
QCoro::Task<QList<int>> takeAll(AsyncQueue<int> *queue, std::chrono::milliseconds timeout)
{
    QList<int> taken;
    while (const auto value = co_await queue->next(timeout))
        taken.append(*value);
    co_return taken;
}

TEST(AsyncQueueTest, KeepsValuesPushedBeforeAndDuringTheWaitInOrder)
{
    AsyncQueue<int> queue;
    queue.push(1); // before anyone waits
    QObject context;
    // The single shot is bound to context, so it is dropped if context is destroyed first.
    QTimer::singleShot(5, &context, [&queue] {
        // A burst in one go, then the end.
        queue.push(2);
        queue.push(3);
        queue.close();
        queue.push(4); // after the end: dropped
    });
    // 1 was queued before the wait, 2 and 3 arrived in one burst, and 4 came after close(), so
    // only 1, 2, 3 are read, in that order.
    EXPECT_EQ(test::runTask(takeAll(&queue, 1s)), (QList<int>{1, 2, 3}));
}

TEST(AsyncQueueTest, TimesOutWhenNothingArrivesAndStaysUsable)
{
    AsyncQueue<int> queue;
    QElapsedTimer clock;
    clock.start();
    EXPECT_THROW(test::runTask(queue.next(30ms)), TimeoutError);
    // 25 rather than 30 leaves room for timer slack.
    EXPECT_GE(clock.elapsed(), 25);

    QObject context;
    QTimer::singleShot(5, &context, [&queue] { queue.push(7); });
    // After a timeout the same queue still delivers a later push.
    EXPECT_EQ(test::runTask(queue.next(1s)), std::optional<int>(7));
}

QCoro::Task<> holdTurn(AsyncMutex *mutex, QStringList *trace, QString name, std::chrono::milliseconds hold)
{
    // The guard keeps the lock through the awaited timer and releases it when the coroutine ends.
    auto guard = co_await mutex->lock();
    trace->append(name + QStringLiteral(" in"));
    QTimer timer;
    timer.setSingleShot(true);
    timer.start(hold);
    co_await timer;
    trace->append(name + QStringLiteral(" out"));
}

QCoro::Task<> allInTurn(AsyncMutex *mutex, QStringList *trace)
{
    // Each task runs on creation up to its lock, so a holds the lock while b and c queue behind
    // it. a holds longest (10 ms), so the trace shows turns follow arrival, not hold time.
    auto a = holdTurn(mutex, trace, QStringLiteral("a"), 10ms);
    auto b = holdTurn(mutex, trace, QStringLiteral("b"), 1ms);
    auto c = holdTurn(mutex, trace, QStringLiteral("c"), 1ms);
    co_await a;
    co_await b;
    co_await c;
}

TEST(AsyncMutexTest, HoldersTakeTurnsInArrivalOrder)
{
    AsyncMutex mutex;
    QStringList trace;
    test::runTask(allInTurn(&mutex, &trace));
    EXPECT_EQ(trace, (QStringList{"a in", "a out", "b in", "b out", "c in", "c out"}));
    // Every guard is released once all three holders finish.
    EXPECT_FALSE(mutex.isLocked());
}

} // namespace
} // namespace kelvora
