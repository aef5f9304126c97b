#pragma once

#include "core/platform/connectivity_source.h"

namespace kelvora::test {

// Reports whatever the test sets; counts how often it was asked.
class FakeConnectivitySource final : public ConnectivitySource {
public:
    explicit FakeConnectivitySource(QList<ConnectionKind> kinds = {}) : kinds(std::move(kinds)) {}

    QCoro::Task<QList<ConnectionKind>> checkConnectivity() override
    {
        ++checks;
        // A copy: QCoro 0.8 moves from an lvalue given to co_return, which would empty the member.
        QList<ConnectionKind> reported = kinds;
        co_return reported;
    }

    QList<ConnectionKind> kinds;
    int checks = 0;
};

} // namespace kelvora::test
