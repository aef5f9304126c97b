#include "support/log_capture.h"

#include <QLoggingCategory>

namespace kelvora::test {

namespace {
LogCapture *current = nullptr;
QtMessageHandler previousHandler = nullptr;
} // namespace

LogCapture::LogCapture(QString category) : m_category(std::move(category))
{
    current = this;
    m_previous = qInstallMessageHandler(&LogCapture::handle);
    previousHandler = m_previous;
    QLoggingCategory::setFilterRules(m_category + QStringLiteral(".debug=true\n") + m_category +
                                     QStringLiteral(".info=true\n") + m_category + QStringLiteral(".warning=true\n") +
                                     m_category + QStringLiteral(".critical=true"));
}

LogCapture::~LogCapture()
{
    QLoggingCategory::setFilterRules(QString());
    qInstallMessageHandler(m_previous);
    current = nullptr;
}

void LogCapture::handle(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (current && context.category && current->m_category == QLatin1String(context.category)) {
        current->m_messages.append(message);
        return;
    }
    if (previousHandler)
        previousHandler(type, context, message);
}

} // namespace kelvora::test
