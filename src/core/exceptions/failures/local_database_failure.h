#pragma once

#include <exception>
#include <optional>

#include <QHash>

#include "core/exceptions/custom_exception.h"

namespace kelvora {

// The local database file could not be written for a reason of the machine,
// not of the data: the disk is full, the file is read-only, or another
// program holds it locked. The text names the file, the one thing a user can
// look after.
class LocalDatabaseFailure final : public CustomException {
public:
    enum class Reason { diskFull, readOnly, locked };

    LocalDatabaseFailure(QString message, Reason reason, QString file)
        : CustomException(std::move(message), true), m_reason(reason), m_file(std::move(file))
    {
    }

    QString translationKey() const override;
    QString className() const override { return QStringLiteral("LocalDatabaseFailure"); }
    QHash<QString, QString> namedArgs() const { return {{QStringLiteral("file"), m_file}}; }
    std::shared_ptr<const CustomException> clone() const override
    {
        return std::make_shared<LocalDatabaseFailure>(*this);
    }
    [[noreturn]] void raise() const override { throw *this; }

    Reason reason() const { return m_reason; }
    const QString &file() const { return m_file; }

    // The failure an SQLite error of the file stands for; none for an error
    // of the data or the statement, which costs only what it was about.
    static std::optional<LocalDatabaseFailure> of(std::exception_ptr error, const QString &file);

private:
    Reason m_reason;
    QString m_file;
};

} // namespace kelvora
