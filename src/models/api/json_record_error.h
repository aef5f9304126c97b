#pragma once

#include <stdexcept>

#include <QString>

namespace kelvora {

// A JSON record that breaks its reading rules. Names the innermost record and
// key at fault and the path to it from the outermost record.
class JsonRecordError : public std::runtime_error {
public:
    JsonRecordError(QString record, QString key, QString problem);

    const QString &record() const { return m_record; }
    const QString &key() const { return m_key; }
    const QString &problem() const { return m_problem; }
    // Outer records first: "MemoryApiDTO.remotes[1] > RemoteApiDTO.code".
    const QString &path() const { return m_path; }

    // Called by an enclosing reader while the error passes through it.
    void nestIn(const QString &record, const QString &key);

private:
    static std::string describe(const QString &path, const QString &problem);

    QString m_record;
    QString m_key;
    QString m_problem;
    QString m_path;
};

} // namespace kelvora
