#include "support/log_capture.h"

#include <QLoggingCategory>

namespace kelvora::test {

namespace {
LogCapture *current = nullptr;
QtMessageHandler previousHandler = nullptr;
} // namespace

LogCapture::LogCapture(QString category) : LogCapture(QStringList{std::move(category)}) {}

LogCapture::LogCapture(QStringList categories) : m_categories(std::move(categories))
{
    current = this;
    m_previous = qInstallMessageHandler(&LogCapture::handle);
    previousHandler = m_previous;
    QString rules;
    for (const QString &category : std::as_const(m_categories)) {
        for (const char *level : {".debug=true\n", ".info=true\n", ".warning=true\n", ".critical=true\n"})
            rules += category + QLatin1String(level);
    }
    QLoggingCategory::setFilterRules(rules);
}

LogCapture::~LogCapture()
{
    QLoggingCategory::setFilterRules(QString());
    qInstallMessageHandler(m_previous);
    current = nullptr;
}

void LogCapture::handle(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (current && context.category && current->m_categories.contains(QLatin1String(context.category))) {
        current->m_messages.append(message);
        return;
    }
    if (previousHandler)
        previousHandler(type, context, message);
}

} // namespace kelvora::test
