/*
 * Tests the state holders through their signals and states: a Cubit publishes a state only when it
 * differs from the last one and goes quiet once closed, and onTransition listeners see changes
 * even when one of them publishes from inside. DetailBloc runs one coroutine loader per request,
 * publishing loading and then success or failure, keeping earlier data and turning whatever the
 * loader throws into the state's exception. EditBloc does the same for a save that returns
 * nothing. Waits run the event loop through waitUntil, and StateRecorder keeps every state
 * published on stateChanged.
 */
#include <gtest/gtest.h>

#include <QCoroTimer>
#include <QSignalSpy>

#include "core/exceptions/failures/db_failures.h"
#include "core/presentation/bloc/detail/detail_bloc.h"
#include "core/presentation/bloc/edit/edit_bloc.h"
#include "core/presentation/bloc/state_holder.h"
#include "support/run_task.h"

namespace kelvora {
namespace {

using namespace std::chrono_literals;
using test::waitUntil;

// The defaulted == is what the holder compares against the current state, so a change to either
// field alone counts as a new state.
struct CounterState {
    int value = 0;
    QString label;
    bool operator==(const CounterState &) const = default;
};

class CounterCubit final : public Cubit<CounterState> {
public:
    CounterCubit() : Cubit<CounterState>(CounterState{}) {}
    // Publishes through safeEmit, which the first test shows does nothing once the cubit is
    // closed.
    void set(int value, QString label = {}) { safeEmit(CounterState{value, std::move(label)}); }
};

TEST(StateHolderTest, PublishesOnlyChangedStatesWhileOpen)
{
    CounterCubit cubit;
    QSignalSpy changed(&cubit, &StateHolderBase::stateChanged);
    QSignalSpy closed(&cubit, &StateHolderBase::closed);

    cubit.set(0); // equal to the initial state
    EXPECT_EQ(changed.count(), 0);
    cubit.set(1);
    cubit.set(1);
    cubit.set(1, "one");
    EXPECT_EQ(changed.count(), 2);
    EXPECT_EQ(cubit.state(), (CounterState{1, "one"}));

    cubit.close();
    // A second close emits no second closed signal.
    cubit.close();
    EXPECT_TRUE(cubit.isClosed());
    EXPECT_EQ(closed.count(), 1);
    cubit.set(2); // after closing: nothing, and no error
    EXPECT_EQ(changed.count(), 2);
    EXPECT_EQ(cubit.state().value, 1);
}

// A listener that publishes again while a change is delivered: every
// listener, before or after it, sees each value once and in order, and
// "became" holds once for the value that came.
TEST(StateHolderTest, EachListenerSeesEveryChangeOnceEvenWhenAListenerPublishes)
{
    CounterCubit cubit;
    QObject context;
    std::vector<std::pair<int, int>> first;
    std::vector<std::pair<int, int>> last;
    int becameTwo = 0;
    // When this listener sees 1 it publishes 2 from inside the delivery, and the nested change
    // reaches it too, so it records (0,1) and then (1,2).
    cubit.onTransition(&context, [&](const CounterCubit::Transition &change) {
        first.emplace_back(change.previous.value, change.current.value);
        if (change.current.value == 1)
            cubit.set(2);
    });
    cubit.onTransition(&context, [&](const CounterCubit::Transition &change) {
        last.emplace_back(change.previous.value, change.current.value);
        // The became check counts transitions whose value ended at 2, which here happens once.
        becameTwo += change.became(&CounterState::value, 2) ? 1 : 0;
        EXPECT_TRUE(change.moved(&CounterState::value) || change.moved(&CounterState::label));
    });

    cubit.set(1);
    const std::vector<std::pair<int, int>> seen{{0, 1}, {1, 2}};
    EXPECT_EQ(first, seen);
    EXPECT_EQ(last, (std::vector<std::pair<int, int>>{{0, 2}}));
    EXPECT_EQ(becameTwo, 1);
}

// A loader that finishes with value after delay, giving the event loop something to run.
template <class T> QCoro::Task<T> after(std::chrono::milliseconds delay, T value)
{
    co_await QCoro::sleepFor(delay);
    co_return value;
}

// Throws after the delay; it is typed as a QString task so it fits where a text loader goes.
template <class E> QCoro::Task<QString> failingAfter(std::chrono::milliseconds delay, E error)
{
    co_await QCoro::sleepFor(delay);
    throw error;
}

// Every published state of a holder, in order.
template <class Holder> class StateRecorder {
public:
    // Connecting with m_context as the context object ends the connection when the recorder goes
    // away. Each stateChanged reads holder.state() at that moment.
    explicit StateRecorder(Holder &holder)
    {
        QObject::connect(&holder, &StateHolderBase::stateChanged, &m_context,
                         [this, &holder] { states.push_back(holder.state()); });
    }
    std::vector<typename Holder::State> states;

private:
    QObject m_context;
};

using TextDetailBloc = DetailBloc<QString>;
using TextRequest = DetailRequested<QString>;

TEST(DetailBlocTest, LoadsFailsAndRecovers)
{
    TextDetailBloc bloc;
    StateRecorder recorder(bloc);
    EXPECT_EQ(bloc.state().status, DetailStatus::initial);

    bloc.add(TextRequest([] { return after(1ms, QStringLiteral("entry 1")); }));
    ASSERT_TRUE(waitUntil([&] { return bloc.state().status == DetailStatus::success; }));
    EXPECT_EQ(bloc.state().data, "entry 1");

    // The same failure object becomes the state's exception; the data stays.
    auto failure = std::make_shared<DbNotFoundFailure>("Memory with id 4 not found in local database.");
    bloc.add(TextRequest([failure] { return failingAfter(1ms, *failure); }));
    ASSERT_TRUE(waitUntil([&] { return bloc.state().status == DetailStatus::failure; }));
    ASSERT_TRUE(bloc.state().exception);
    EXPECT_EQ(bloc.state().exception->className(), "DbNotFoundFailure");
    EXPECT_EQ(bloc.state().exception->message(), failure->message());
    EXPECT_EQ(bloc.state().data, "entry 1");

    // A plain error becomes an UnknownFailure with its text.
    bloc.add(TextRequest([] { return failingAfter(1ms, std::runtime_error("row is corrupt")); }));
    // Six states by now: loading and success, loading and failure, then loading and failure again.
    ASSERT_TRUE(waitUntil([&] { return recorder.states.size() == 6; }));
    EXPECT_EQ(bloc.state().exception->className(), "UnknownFailure");
    EXPECT_EQ(bloc.state().exception->message(), "row is corrupt");

    bloc.add(TextRequest([] { return after(1ms, QStringLiteral("entry 2")); }));
    // Two more: loading and success with the new text.
    ASSERT_TRUE(waitUntil([&] { return recorder.states.size() == 8; }));

    const auto &s = recorder.states;
    EXPECT_EQ(s[0].status, DetailStatus::loading);
    // The first loading has nothing loaded yet, so its data is empty.
    EXPECT_FALSE(s[0].data);
    EXPECT_EQ(s[2].status, DetailStatus::loading);
    EXPECT_EQ(s[2].data, "entry 1");
    // Loading after a failure drops the old exception and keeps the data.
    EXPECT_EQ(s[6].status, DetailStatus::loading);
    EXPECT_FALSE(s[6].exception);
    EXPECT_EQ(s[6].data, "entry 1");
    // Success carries no exception, so the failure from before is gone.
    EXPECT_EQ(s[7], (DetailState<QString>{DetailStatus::success, nullptr, QStringLiteral("entry 2")}));
}

TEST(DetailBlocTest, TheRunThatFinishesLastDecides)
{
    TextDetailBloc bloc;
    StateRecorder recorder(bloc);
    bool slowDone = false;
    // The slow run starts first and the fast one second; both run to their end, and the result
    // that arrives last is the one that stays.
    bloc.add(TextRequest([&slowDone]() -> QCoro::Task<QString> {
        co_await QCoro::sleepFor(60ms);
        slowDone = true;
        co_return QStringLiteral("slow");
    }));
    bloc.add(TextRequest([] { return after(1ms, QStringLiteral("fast")); }));
    ASSERT_TRUE(waitUntil([&] { return slowDone; }));
    ASSERT_TRUE(waitUntil([&] { return bloc.state().data == "slow"; }));
    ASSERT_EQ(recorder.states.size(), 3u); // loading once (the second equals it), then each result
    EXPECT_EQ(recorder.states[1].data, "fast");
    EXPECT_EQ(recorder.states[2].data, "slow");
}

TEST(DetailBlocTest, DestroyedOrClosedWhileLoadingStaysQuiet)
{
    bool finished = false;
    auto loader = [&finished]() -> QCoro::Task<QString> {
        co_await QCoro::sleepFor(20ms);
        finished = true;
        co_return QStringLiteral("late");
    };
    {
        // The bloc is destroyed while its loader still sleeps. The loader then finishes, and
        // processEvents runs anything it left queued.
        auto bloc = std::make_unique<TextDetailBloc>();
        bloc->add(TextRequest(loader));
        EXPECT_EQ(bloc->state().status, DetailStatus::loading);
    }
    ASSERT_TRUE(waitUntil([&] { return finished; }));
    QCoreApplication::processEvents();

    finished = false;
    TextDetailBloc bloc;
    bloc.add(TextRequest(loader));
    // Closed while loading. The spy is attached after close, so it counts only what the late
    // result would publish.
    bloc.close();
    QSignalSpy changed(&bloc, &StateHolderBase::stateChanged);
    ASSERT_TRUE(waitUntil([&] { return finished; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(changed.count(), 0);
    // The late result is dropped, so the state is still the loading one published before close.
    EXPECT_EQ(bloc.state().status, DetailStatus::loading);
}

TEST(EditBlocTest, SavesAndReportsFailures)
{
    EditBloc bloc;
    StateRecorder recorder(bloc);
    int saved = 0;
    // An edit request takes a factory for a task that returns nothing; its end alone means
    // success.
    bloc.add(EditSubmitted([&saved]() -> QCoro::Task<> {
        co_await QCoro::sleepFor(1ms);
        ++saved;
    }));
    ASSERT_TRUE(waitUntil([&] { return recorder.states.size() == 2; }));
    EXPECT_EQ(saved, 1);
    EXPECT_EQ(recorder.states[0], (EditState{EditStatus::loading, nullptr}));
    EXPECT_EQ(recorder.states[1], (EditState{EditStatus::success, nullptr}));

    bloc.add(EditSubmitted([]() -> QCoro::Task<> {
        co_await QCoro::sleepFor(1ms);
        // The failure thrown by the save becomes the state's exception, and its toString gives the
        // failure's key.
        throw DbNotFoundFailure("Failed to retrieve updated remote.");
    }));
    ASSERT_TRUE(waitUntil([&] { return recorder.states.size() == 4; }));
    EXPECT_EQ(recorder.states[2].status, EditStatus::loading);
    EXPECT_EQ(bloc.state().status, EditStatus::failure);
    ASSERT_TRUE(bloc.state().exception);
    EXPECT_EQ(bloc.state().exception->toString(), "failures.db_not_found");
}

} // namespace
} // namespace kelvora
