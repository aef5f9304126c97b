#pragma once

#include <exception>
#include <stdexcept>

#include <QString>

namespace kelvora {

// Why the application cannot show its first screen, and what the user can do
// about it, in words for the user.
class StartupProblem : public std::runtime_error {
public:
    StartupProblem(QString reason, QString remedy);

    const QString &reason() const { return m_reason; }
    const QString &remedy() const { return m_remedy; }
    // Both, as one paragraph for standard error.
    QString text() const;

    // The problem behind any failure of the start-up.
    static StartupProblem from(std::exception_ptr error);

private:
    QString m_reason;
    QString m_remedy;
};

} // namespace kelvora
