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

    QString reason() const;
    QString remedy() const;
    // Both, as one paragraph for standard error.
    QString text() const;

    // The problem behind any failure of the start-up.
    static StartupProblem from(std::exception_ptr error);

    // Puts in force the shipped texts of the language the application would
    // speak: start-up failed before the application's own texts were loaded.
    static void useChosenLanguage();

private:
    QString m_reasonKey;
    QString m_remedyKey;
    Arguments m_arguments;
};

} // namespace kelvora
