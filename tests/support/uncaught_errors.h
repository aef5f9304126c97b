#pragma once

#include <QStringList>

#include "core/utils/error_hooks.h"

namespace kelvora::test {

// Collects the descriptions of what reaches the uncaught-error hook while it
// lives; the default hooks come back after.
class UncaughtErrors {
public:
    UncaughtErrors()
    {
        ErrorHooks::setUncaughtHook([this](std::exception_ptr error) {
            m_texts.append(ErrorHooks::describe(error));
            return true;
        });
    }
    ~UncaughtErrors() { ErrorHooks::resetToDefaults(); }
    UncaughtErrors(const UncaughtErrors &) = delete;
    UncaughtErrors &operator=(const UncaughtErrors &) = delete;

    const QStringList &texts() const { return m_texts; }

private:
    QStringList m_texts;
};

} // namespace kelvora::test
