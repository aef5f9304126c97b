#pragma once

#include <exception>
#include <stdexcept>

#include <QHash>
#include <QString>

namespace kelvora {

// Why the application cannot show its first screen, and what the user can do
// about it, in words for the user: translation keys and their arguments, read
// in the language in force when they are asked for.
class StartupProblem : public std::runtime_error {
public:
    using Arguments = QHash<QString, QString>;

    StartupProblem(QString reasonKey, QString remedyKey, Arguments arguments = {});

    // What the user can mend while the page shows: start-up may be tried again.
    StartupProblem &retryable()
    {
        m_retryable = true;
        return *this;
    }
    bool canRetry() const { return m_retryable; }

    QString reason() const;
    QString remedy() const;
    // Both, as one paragraph for standard error.
    QString text() const;

    // The problem behind any failure of the start-up.
    static StartupProblem from(std::exception_ptr error);

    // Puts the shipped texts of the language the user chose in force (else the
    // system's, else English): start-up failed before the application's own
    // texts were loaded.
    static void useChosenLanguage();

private:
    QString m_reasonKey;
    QString m_remedyKey;
    Arguments m_arguments;
    bool m_retryable = false;
};

} // namespace kelvora
