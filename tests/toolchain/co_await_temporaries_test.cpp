// The compiler must destroy each temporary of a co_await expression exactly once. GCC 12
// destroys an aggregate temporary (an awaiter, or an argument of the awaited call) twice,
// which corrupted shared pointers held across a suspension.
#include <gtest/gtest.h>

#include <coroutine>

namespace {

// Net count of live Counted objects: each constructor adds one and the destructor subtracts one. A
// double destruction therefore drives it below zero.
int g_live = 0;

struct Counted {
    Counted() { ++g_live; }
    Counted(const Counted &) { ++g_live; }
    Counted(Counted &&) noexcept { ++g_live; }
    ~Counted() { --g_live; }
};

// Handle that the latest await_suspend parked. The test loop resumes it and clears it.
std::coroutine_handle<> g_suspended;

// initial_suspend never suspends, so calling the coroutine runs its body up to the first co_await.
// final_suspend always suspends, so the frame outlives completion until handle.destroy().
struct Detached {
    struct promise_type {
        Detached get_return_object() { return {std::coroutine_handle<promise_type>::from_promise(*this)}; }
        std::suspend_never initial_suspend() { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() {}
    };
    std::coroutine_handle<promise_type> handle;
};

struct Suspend {
    bool await_ready() { return false; }
    void await_suspend(std::coroutine_handle<> h) { g_suspended = h; }
    void await_resume() {}
};

// Aggregates on purpose: a user-declared constructor hides the fault.
struct AggregateAwaiter {
    Counted held;
    bool await_ready() { return false; }
    void await_suspend(std::coroutine_handle<> h) { g_suspended = h; }
    void await_resume() {}
};

// Aggregate built as the argument of the awaited call, so its Counted is a temporary of the
// co_await expression.
struct Arguments {
    Counted held;
    int value;
};

struct AggregateAwaitable {
    Counted held;
    Suspend operator co_await() { return {}; }
};

Suspend takeByValue(Arguments)
{
    return {};
}
Suspend takeByReference(const Arguments &)
{
    return {};
}

Detached awaitAggregateAwaiter()
{
    co_await AggregateAwaiter{};
}
Detached awaitCallWithAggregateByValue()
{
    co_await takeByValue(Arguments{{}, 1});
}
Detached awaitCallWithAggregateByReference()
{
    co_await takeByReference(Arguments{{}, 2});
}
Detached awaitAggregateAwaitable()
{
    co_await AggregateAwaitable{};
}

} // namespace

TEST(ToolchainTest, TemporariesOfAnAwaitedExpressionAreDestroyedOnce)
{
    const struct {
        const char *name;
        Detached (*coroutine)();
    } cases[] = {
        {"aggregate awaiter", &awaitAggregateAwaiter},
        {"aggregate argument by value", &awaitCallWithAggregateByValue},
        {"aggregate argument by reference", &awaitCallWithAggregateByReference},
        {"aggregate with operator co_await", &awaitAggregateAwaitable},
    };
    for (const auto &c : cases) {
        g_live = 0;
        // The call runs the body until it suspends, with the temporaries still alive in the frame.
        Detached task = c.coroutine();
        // Resuming clears g_suspended first, so the loop ends once a resumed coroutine reaches its
        // end without parking again.
        while (g_suspended) {
            std::coroutine_handle<> next = g_suspended;
            g_suspended = nullptr;
            next.resume();
        }
        // The coroutine sits at its final suspend point here, so this frees the frame and anything
        // left in it.
        task.handle.destroy();
        // For example, one Counted built once but destroyed twice leaves g_live at -1, and the
        // message names the failing case.
        EXPECT_EQ(g_live, 0) << c.name;
    }
}
