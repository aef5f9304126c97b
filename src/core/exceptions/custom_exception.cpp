#include "core/exceptions/custom_exception.h"

namespace kelvora {

CustomException::CustomException(QString message, bool isError) : m_message(std::move(message)), m_isError(isError) {}

QString CustomException::toDebugString() const
{
    return className() + QStringLiteral("(message: ") + m_message + QStringLiteral(")");
}

const char *CustomException::what() const noexcept
{
    // The key, never the message: what() ends up in logs and uncaught reports.
    if (m_what.empty())
        m_what = translationKey().toStdString();
    return m_what.c_str();
}

} // namespace kelvora
