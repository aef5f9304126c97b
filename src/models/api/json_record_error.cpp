/*
 * Builds the message of a JSON reading error from a path and a problem, and rebuilds it when an
 * enclosing reader prepends its own record and key.
 */
#include "models/api/json_record_error.h"

namespace kelvora {

// The base is built first, while record and key are still intact, and only then are they moved
// into members; m_path is composed from the moved members, which are declared before it.
JsonRecordError::JsonRecordError(QString record, QString key, QString problem)
    : std::runtime_error(describe(record + QLatin1Char('.') + key, problem)), m_record(std::move(record)),
      m_key(std::move(key)), m_problem(std::move(problem)), m_path(m_record + QLatin1Char('.') + m_key)
{
}

void JsonRecordError::nestIn(const QString &record, const QString &key)
{
    m_path = record + QLatin1Char('.') + key + QStringLiteral(" > ") + m_path;
    // Reassigns the base so that what() reports the lengthened path, while m_record and m_key keep
    // the innermost names.
    static_cast<std::runtime_error &>(*this) = std::runtime_error(describe(m_path, m_problem));
}

std::string JsonRecordError::describe(const QString &path, const QString &problem)
{
    return (QStringLiteral("Invalid JSON record at ") + path + QStringLiteral(": ") + problem).toStdString();
}

} // namespace kelvora
