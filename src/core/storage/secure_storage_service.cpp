/*
 * Lets reads of chosen keys start ahead of time and be answered from that early read. prefetch
 * starts one detached readEarly coroutine per key and keeps its EarlyRead in m_early. readValue
 * hands any usable entry to answerOf, which suspends on EarlyAnswer until readEarly resumes it.
 * Writes, deletes and deleteAll drop entries before reaching the store, so later reads ask the
 * store again.
 */
#include "core/storage/secure_storage_service.h"

#include <coroutine>
#include <utility>
#include <vector>

#include "core/platform/secure_store.h"
#include "core/utils/async.h"

namespace kelvora {

// Shared by the reading coroutine and every reader of the key; waiting holds readers suspended
// before the answer came, and done tells later readers not to suspend.
struct SecureStorageService::EarlyRead {
    bool done = false;
    std::optional<QString> value;
    std::exception_ptr error;
    std::vector<std::coroutine_handle<>> waiting;
};

namespace {
// The coroutines hold the store, not the service.
QCoro::Task<> eraseEverything(std::shared_ptr<SecureStore> store)
{
    // The application's own keys even if the list of written keys was lost.
    for (const QString &key : {SecureStorageService::firstLaunchKey, SecureStorageService::currentUserKey,
                               SecureStorageService::propertiesKey, SecureStorageService::tokenKey,
                               SecureStorageService::refreshTokenKey, SecureStorageService::pendingEmailKey,
                               SecureStorageService::pendingPasswordKey, SecureStorageService::remotesConfigurationKey})
        co_await store->remove(key);
    co_await store->removeAll();
}

using EarlyRead = SecureStorageService::EarlyRead;

QCoro::Task<> readEarly(std::shared_ptr<SecureStore> store, QString key, std::shared_ptr<EarlyRead> early)
{
    try {
        early->value = co_await store->read(std::move(key));
    } catch (...) {
        early->error = std::current_exception();
    }
    // Set only after value or error is stored, so a reader that finds done true already sees the
    // result.
    early->done = true;
    // The list is moved out before resuming, so readers resume in the order they began waiting and
    // none is resumed twice.
    for (std::coroutine_handle<> waiting : std::exchange(early->waiting, {}))
        waiting.resume();
}

struct EarlyAnswer {
    EarlyRead &early;
    bool await_ready() const noexcept { return early.done; }
    void await_suspend(std::coroutine_handle<> handle) { early.waiting.push_back(handle); }
    void await_resume() const noexcept {}
};

QCoro::Task<std::optional<QString>> answerOf(std::shared_ptr<EarlyRead> early)
{
    EarlyAnswer answer{*early};
    co_await answer;
    if (early->error)
        std::rethrow_exception(early->error);
    // A copy: QCoro moves from an lvalue handed to co_return, and other readers share this one.
    co_return std::optional<QString>(early->value);
}
} // namespace

SecureStorageService::SecureStorageService(std::shared_ptr<SecureStore> store) : m_store(std::move(store)) {}

void SecureStorageService::prefetch(const QList<QString> &keys)
{
    for (const QString &key : keys) {
        if (m_early.contains(key))
            continue;
        auto early = std::make_shared<EarlyRead>();
        m_early.insert(key, early);
        runDetached(readEarly(m_store, key, early));
    }
}

QCoro::Task<std::optional<QString>> SecureStorageService::readValue(QString key)
{
    const auto early = m_early.value(key);
    // A pending or successful early read is shared by any number of readers; a failed one is
    // dropped and the store asked afresh.
    if (early && !(early->done && early->error))
        return answerOf(early);
    m_early.remove(key);
    return m_store->read(std::move(key));
}

QCoro::Task<> SecureStorageService::writeValue(QString key, QString value)
{
    // Dropped before the write, so a read that starts after this call never gets the older
    // prefetched value.
    m_early.remove(key);
    return m_store->write(std::move(key), std::move(value));
}

QCoro::Task<> SecureStorageService::deleteValue(QString key)
{
    m_early.remove(key);
    return m_store->remove(std::move(key));
}

QCoro::Task<> SecureStorageService::deleteAll()
{
    // Every early read is forgotten before the erase starts.
    m_early.clear();
    return eraseEverything(m_store);
}

} // namespace kelvora
