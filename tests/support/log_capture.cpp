/*
 * Routes the Qt log messages of chosen categories into the one live LogCapture. The constructor
 * installs a static handler under a mutex and turns every level of those categories on through
 * filter rules. The handler keeps matching messages and passes all others to the handler it
 * replaced. The destructor clears the filter rules and puts the previous handler back.
 */
#include "support/log_capture.h"

#include <mutex>

#include <QLoggingCategory>

namespace kelvora::test {

namespace {
// Qt's own threads (the network's, the database worker's) log too: what the
// handler reads and keeps is shared with the test's thread.
std::mutex lock;
// Only one capture receives messages: a newer one takes over current, and any destructor sets it
// to null.
LogCapture *current = nullptr;
QtMessageHandler previousHandler = nullptr;
} // namespace

LogCapture::LogCapture(QString category) : LogCapture(QStringList{std::move(category)}) {}

LogCapture::LogCapture(QStringList categories) : m_categories(std::move(categories))
{
    {
        const std::scoped_lock guard(lock);
        current = this;
        m_previous = qInstallMessageHandler(&LogCapture::handle);
        previousHandler = m_previous;
    }
    QString rules;
    for (const QString &category : std::as_const(m_categories)) {
        // For a category named net, the rules are net.debug=true through net.critical=true.
        for (const char *level : {".debug=true\n", ".info=true\n", ".warning=true\n", ".critical=true\n"})
            rules += category + QLatin1String(level);
    }
    QLoggingCategory::setFilterRules(rules);
}

LogCapture::~LogCapture()
{
    // Clears all filter rules, not only the ones added here.
    QLoggingCategory::setFilterRules(QString());
    const std::scoped_lock guard(lock);
    qInstallMessageHandler(m_previous);
    current = nullptr;
}

QStringList LogCapture::messages() const
{
    const std::scoped_lock guard(lock);
    return m_messages;
}

void LogCapture::clear()
{
    const std::scoped_lock guard(lock);
    m_messages.clear();
}

void LogCapture::handle(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    QtMessageHandler previous = nullptr;
    {
        const std::scoped_lock guard(lock);
        // Messages with no category, or of a category not captured, go on to the previous handler,
        // which is called outside the lock.
        if (current && context.category && current->m_categories.contains(QLatin1String(context.category))) {
            current->m_messages.append(message);
            return;
        }
        previous = previousHandler;
    }
    if (previous)
        previous(type, context, message);
}

} // namespace kelvora::test
