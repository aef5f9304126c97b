#pragma once

#include <stdexcept>

#include <QString>

namespace kelvora {

// The earlier build's file could not be copied for the current build to adopt.
// The file is left exactly as it was; the reason says what would let the copy
// succeed.
class EarlierDatabaseError : public std::runtime_error {
public:
    enum class Reason {
        // Not a database, or its pages do not read back whole.
        damaged,
        // A hot journal beside it: a write the earlier build did not finish.
        interrupted,
        // Another program holds a lock on it beyond the busy wait.
        locked,
        // Anything else, such as a file this user may not read.
        unreadable,
    };

    EarlierDatabaseError(Reason reason, QString path, QString detail)
        : std::runtime_error(
              (QStringLiteral("Cannot copy the earlier build's database ") + path + QStringLiteral(": ") + detail)
                  .toStdString()),
          m_reason(reason), m_path(std::move(path)), m_detail(std::move(detail))
    {
    }

    Reason reason() const { return m_reason; }
    const QString &path() const { return m_path; }
    // SQLite's own words.
    const QString &detail() const { return m_detail; }

private:
    Reason m_reason;
    QString m_path;
    QString m_detail;
};

} // namespace kelvora
