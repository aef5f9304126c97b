/*
 * Tests the failure classes and the ErrorUtils helpers that run an asynchronous action, classify
 * what it throws and pick the text shown for a failure. Each failure class must expose a
 * translation key through toString and what(), an error-or-warning kind, a "ClassName(message:
 * ...)" debug form, and a clone that keeps class and message. runWithErrorHandling turns a thrown
 * value into one CustomException for a handler, passes an ApiError alongside when one was thrown,
 * and runs the finally callback once. getErrorMessage returns the key, or the debug form when the
 * debug flag, given or read from a global source, is on.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>

#include <QCoroTimer>

#include "core/di/service_locator.h"
#include "core/exceptions/failures/bluetooth_failures.h"
#include "core/exceptions/failures/db_failures.h"
#include "core/exceptions/failures/storage_failures.h"
#include "core/exceptions/failures/unknown_failure.h"
#include "core/exceptions/warnings/memory_warnings.h"
#include "core/network/api_error.h"
#include "core/platform/secure_store.h"
#include "core/storage/secure_storage_service.h"
#include "core/utils/error_utils.h"
#include "features/auth/exceptions/failures/login_failures.h"
#include "features/auth/exceptions/failures/register_failures.h"
#include "features/memory_configuration/exceptions/failures/memory_type_failures.h"
#include "features/memory_configuration/exceptions/failures/remote_failures.h"
#include "features/memory_configuration/exceptions/warnings/remote_warnings.h"
#include "services/app_service.h"
#include "support/run_task.h"
#include "support/test_fixture.h"

namespace kelvora {
namespace {

using test::runTask;

// One failure instance with the class name, translation key and kind it must report.
struct FailureCase {
    std::shared_ptr<CustomException> failure;
    const char *className;
    const char *key;
    bool isError;
};

TEST(FailureFamilyTest, EveryClassHasItsKeyKindAndDebugForm)
{
    // Nine error classes and two warnings. Only the warnings report isError false, and their keys
    // start with "warnings." instead of "failures.".
    const FailureCase cases[] = {
        {std::make_shared<UnknownFailure>("Unknown error"), "UnknownFailure", "failures.unknown", true},
        {std::make_shared<DbNotFoundFailure>("No user found in local database"), "DbNotFoundFailure",
         "failures.db_not_found", true},
        {std::make_shared<StorageNotFoundFailure>("No current user email found in local storage."),
         "StorageNotFoundFailure", "failures.storage_not_found", true},
        {std::make_shared<LoginInvalidCredentials>("Invalid credentials"), "LoginInvalidCredentials",
         "failures.login_invalid_credentials", true},
        {std::make_shared<UserAlreadyExists>("User with this email already exists"), "UserAlreadyExists",
         "failures.user_already_exists", true},
        {std::make_shared<DifferentMemoryTypeFailure>(
             "The memory type on the device does not match the selected memory type."),
         "DifferentMemoryTypeFailure", "failures.different_memory_type", true},
        {std::make_shared<InvalidRemoteDataFailure>("Encountered empty remote data"), "InvalidRemoteDataFailure",
         "failures.invalid_remote_data", true},
        {std::make_shared<BluetoothOperationFailure>("Characteristic not found"), "BluetoothOperationFailure",
         "failures.bluetooth_operation", true},
        {std::make_shared<BluetoothNotAvailableFailure>("Bluetooth is not available"), "BluetoothNotAvailableFailure",
         "failures.bluetooth_not_available", true},
        {std::make_shared<EmptyMemoryWarning>("Memory is empty"), "EmptyMemoryWarning", "warnings.empty_memory", false},
        {std::make_shared<RemoteAlreadyLinked>("Remote is already linked to the current memory."),
         "RemoteAlreadyLinked", "warnings.remote_already_linked", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.className);
        EXPECT_EQ(c.failure->toString(), c.key);
        EXPECT_EQ(c.failure->isError(), c.isError);
        // The debug form joins the class name and the message, for example UnknownFailure(message:
        // Unknown error).
        EXPECT_EQ(c.failure->toDebugString(),
                  QString::fromLatin1(c.className) + "(message: " + c.failure->message() + ")");
        // The message stays out of what(), which ends up in reports.
        EXPECT_STREQ(c.failure->what(), c.key);
        // clone is called through the base pointer, so the copy must keep the dynamic class, not
        // become a plain CustomException.
        const FailurePtr copy = c.failure->clone();
        EXPECT_EQ(copy->className(), c.className);
        EXPECT_EQ(copy->message(), c.failure->message());
    }
}

// What the handler saw, and how often each callback ran.
struct Outcome {
    // Kept as a clone, because the handler only receives a reference and must not hold it past the
    // call.
    FailurePtr failure;
    std::optional<ApiError> apiError;
    int handlerCalls = 0;
    int finallyCalls = 0;

    // The returned lambdas capture this, so the Outcome must stay alive until the task it was
    // given to has run, as each case does by running that task at once.
    ErrorUtils::FailureHandler handler()
    {
        return [this](const CustomException &f, const ApiError *api) {
            ++handlerCalls;
            failure = f.clone();
            if (api)
                apiError = *api;
        };
    }
    ErrorUtils::FinallyHandler onFinally()
    {
        return [this] { ++finallyCalls; };
    }
};

// Awaits a short timer first so the throw happens after the coroutine has suspended and resumed,
// not while the task is being created.
template <class E> QCoro::Task<int> throwing(E error)
{
    co_await QCoro::sleepFor(std::chrono::milliseconds(1));
    throw error;
}

TEST(RunWithErrorHandlingTest, ClassifiesWhatTheActionRaises)
{
    struct Case {
        const char *name;
        std::function<QCoro::Task<int>()> action;
        const char *className;
        QString message;
        bool withApiError;
    };
    // Expected classification: CustomException subclasses pass through unchanged. An ApiError
    // becomes UnknownFailure carrying its message, empty if it has none, and is also handed over.
    // A QString or std::exception gives its text, and any other value gives "Unknown error".
    const Case cases[] = {
        {"failure as it is", [] { return throwing(DbNotFoundFailure("Memory type with size 30 not found")); },
         "DbNotFoundFailure", "Memory type with size 30 not found", false},
        {"warning as it is", [] { return throwing(EmptyMemoryWarning("Memory is empty")); }, "EmptyMemoryWarning",
         "Memory is empty", false},
        {"HTTP error without message",
         [] { return throwing(ApiError(ApiErrorKind::badResponse, QString(), "/users", 500, "{}")); }, "UnknownFailure",
         "", true},
        {"HTTP error with message",
         [] { return throwing(ApiError(ApiErrorKind::connectionTimeout, "timed out", "/sync")); }, "UnknownFailure",
         "timed out", true},
        {"plain text", [] { return throwing(QStringLiteral("broken frame")); }, "UnknownFailure", "broken frame",
         false},
        {"standard exception", [] { return throwing(std::runtime_error("disk full")); }, "UnknownFailure", "disk full",
         false},
        {"foreign value", [] { return throwing(42); }, "UnknownFailure", "Unknown error", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Outcome outcome;
        // This uses the task overload: c.action() has already created the task before
        // runWithErrorHandling sees it.
        runTask(ErrorUtils::runWithErrorHandling(c.action(), outcome.handler(), outcome.onFinally()));
        ASSERT_TRUE(outcome.failure);
        EXPECT_EQ(outcome.handlerCalls, 1);
        EXPECT_EQ(outcome.finallyCalls, 1);
        EXPECT_EQ(outcome.failure->className(), c.className);
        EXPECT_EQ(outcome.failure->message(), c.message);
        EXPECT_EQ(outcome.apiError.has_value(), c.withApiError);
    }
}

TEST(RunWithErrorHandlingTest, HandlerGetsTheRaisedObjectAndTheHttpAnswer)
{
    const CustomException *seen = nullptr;
    const DbNotFoundFailure *raised = nullptr;
    // Passed below as a callable returning a task, the other overload, which runWithErrorHandling
    // calls itself.
    auto action = [&raised]() -> QCoro::Task<> {
        co_await QCoro::sleepFor(std::chrono::milliseconds(1));
        // Thrown as a pointer-identified object so the handler's view can be compared.
        auto error = std::make_exception_ptr(DbNotFoundFailure("No user found in local database"));
        // Rethrowing and catching once records the address of the object held by error, so the
        // handler's view can be compared with it.
        try {
            std::rethrow_exception(error);
        } catch (const DbNotFoundFailure &e) {
            raised = &e;
        }
        std::rethrow_exception(error);
    };
    runTask(ErrorUtils::runWithErrorHandling(
        action, [&seen](const CustomException &failure, const ApiError *) { seen = &failure; }));
    // The handler is expected to get a reference to the thrown object itself, not to a copy.
    EXPECT_EQ(seen, raised);

    std::optional<int> status;
    QByteArray body;
    // With no finally callback given, the handler alone receives the ApiError, whose status and
    // body must arrive unchanged.
    runTask(ErrorUtils::runWithErrorHandling(
        throwing(ApiError(ApiErrorKind::badResponse, "Bad request", "/auth/login", 400, R"({"error":"x"})")),
        [&](const CustomException &, const ApiError *api) {
            // An ASSERT in a void lambda only leaves the lambda, so if api is null, status stays
            // empty and the checks below fail.
            ASSERT_NE(api, nullptr);
            status = api->statusCode();
            body = api->responseBody();
        }));
    EXPECT_EQ(status, 400);
    EXPECT_EQ(body, R"({"error":"x"})");
}

TEST(RunWithErrorHandlingTest, FinallyRunsOnceWhateverHappens)
{
    // Success: no handler call.
    Outcome ok;
    // A successful action runs to the end, the handler is never called, and finally still runs
    // once.
    int result = 0;
    runTask(ErrorUtils::runWithErrorHandling(
        [&result]() -> QCoro::Task<> {
            co_await QCoro::sleepFor(std::chrono::milliseconds(1));
            result = 7;
        },
        ok.handler(), ok.onFinally()));
    EXPECT_EQ(result, 7);
    EXPECT_EQ(ok.handlerCalls, 0);
    EXPECT_EQ(ok.finallyCalls, 1);

    // A handler that raises: finally first, then the handler's error reaches the caller.
    int finallyCalls = 0;
    bool finallyBeforeCaller = false;
    // runTask is expected to rethrow the handler's exception, so reaching ADD_FAILURE means it was
    // swallowed.
    try {
        runTask(ErrorUtils::runWithErrorHandling(
            throwing(UnknownFailure("first")),
            [](const CustomException &, const ApiError *) { throw std::logic_error("handler broke"); },
            [&finallyCalls] { ++finallyCalls; }));
        ADD_FAILURE() << "the handler's error was swallowed";
    } catch (const std::logic_error &e) {
        // Read when the error arrives, so it is true only if finally had already run by then.
        finallyBeforeCaller = finallyCalls == 1;
        EXPECT_STREQ(e.what(), "handler broke");
    }
    EXPECT_TRUE(finallyBeforeCaller);
    EXPECT_EQ(finallyCalls, 1);

    // A callable that throws before making its task is handled like any other failure.
    Outcome early;
    // This lambda has no co_await, so it is an ordinary function that throws when called, before
    // any task exists.
    runTask(ErrorUtils::runWithErrorHandling([]() -> QCoro::Task<> { throw std::runtime_error("no task"); },
                                             early.handler(), early.onFinally()));
    EXPECT_EQ(early.failure->message(), "no task");
    EXPECT_EQ(early.finallyCalls, 1);
}

TEST(RunWithErrorHandlingTest, CapturingCoroutineLambdaOutlivesItsCaller)
{
    // The lambda temporary dies at the end of the inner block while its coroutine still waits.
    // captured lives in that lambda object, so runWithErrorHandling must keep the callable alive
    // until the task ends for seen to become 5.
    QCoro::Task<> pending;
    int seen = 0;
    {
        int captured = 5; // not const: a constant would not need the capture under test
        pending = ErrorUtils::runWithErrorHandling(
            [captured, &seen]() -> QCoro::Task<> {
                co_await QCoro::sleepFor(std::chrono::milliseconds(20));
                seen = captured;
            },
            [](const CustomException &, const ApiError *) {});
    }
    // runTask waits for the 20 ms sleep, which ends well after the block above has closed.
    runTask(std::move(pending));
    EXPECT_EQ(seen, 5);
}

class ErrorMessageTest : public test::KelvoraTest {};

TEST_F(ErrorMessageTest, KeyOrDebugFormByTheFlag)
{
    // AppService holds the debug flag. It is read at each call and passed in, and a fresh service
    // is expected to start with it off.
    AppService app(std::make_shared<SecureStorageService>(SecureStore::platform()));
    const EmptyMemoryWarning warning("anything at all");

    // A null failure is treated as an UnknownFailure with the message "Unknown error".
    EXPECT_EQ(ErrorUtils::getErrorMessage(nullptr, app.debugMode()), "failures.unknown");
    EXPECT_EQ(ErrorUtils::getErrorMessage(&warning, app.debugMode()), "warnings.empty_memory");

    app.setDebugMode(true);
    EXPECT_EQ(ErrorUtils::getErrorMessage(nullptr, app.debugMode()), "UnknownFailure(message: Unknown error)");
    // getErrorMessage also takes the FailurePtr that clone returns, not only a raw pointer.
    EXPECT_EQ(ErrorUtils::getErrorMessage(warning.clone(), app.debugMode()),
              "EmptyMemoryWarning(message: anything at all)");

    app.setDebugMode(false);
    EXPECT_EQ(ErrorUtils::getErrorMessage(&warning, app.debugMode()), "warnings.empty_memory");
}

TEST_F(ErrorMessageTest, KeyWithoutTheDebugFlag)
{
    const DbNotFoundFailure failure("Failed to retrieve updated remote.");
    // With no flag given and no debug source installed, the key is returned.
    EXPECT_EQ(ErrorUtils::getErrorMessage(&failure), "failures.db_not_found");
}

TEST_F(ErrorMessageTest, CallersThatNameNoFlagFollowTheSource)
{
    bool debug = true;
    // The source is set on ErrorUtils itself rather than per call, and it captures the local debug
    // by reference.
    ErrorUtils::setDebugModeSource([&debug] { return debug; });
    const DbNotFoundFailure failure("Failed to retrieve updated remote.");
    EXPECT_EQ(ErrorUtils::getErrorMessage(&failure), "DbNotFoundFailure(message: Failed to retrieve updated remote.)");
    // A flag the caller names wins.
    EXPECT_EQ(ErrorUtils::getErrorMessage(&failure, false), "failures.db_not_found");
    // Changing the local alters the next call, so the source is read each time.
    debug = false;
    EXPECT_EQ(ErrorUtils::getErrorMessage(&failure), "failures.db_not_found");
    // Cleared before the test ends because the lambda refers to debug, which dies with this test.
    // An empty source falls back to the key.
    ErrorUtils::setDebugModeSource({});
    EXPECT_EQ(ErrorUtils::getErrorMessage(&failure), "failures.db_not_found");
}

} // namespace
} // namespace kelvora
