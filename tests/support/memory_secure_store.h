#pragma once

#include <optional>

#include <QHash>
#include <QString>

#include "core/platform/secure_store.h"

namespace kelvora::test {

// A secure store held in memory: no keyring, and what was written is read back.
class MemorySecureStore : public SecureStore {
public:
    QHash<QString, QString> values;

    QCoro::Task<std::optional<QString>> read(QString key) override
    {
        const auto found = values.constFind(key);
        co_return found == values.cend() ? std::nullopt : std::optional<QString>(*found);
    }
    QCoro::Task<> write(QString key, QString value) override
    {
        values.insert(key, value);
        co_return;
    }
    QCoro::Task<> remove(QString key) override
    {
        values.remove(key);
        co_return;
    }
    QCoro::Task<> removeAll() override
    {
        values.clear();
        co_return;
    }
};

} // namespace kelvora::test
