#pragma once

#include <QString>
#include <QStringList>

namespace kelvora::test {

// Turns a logging category fully on and keeps its messages while it lives.
class LogCapture final {
public:
    explicit LogCapture(QString category);
    ~LogCapture();
    Q_DISABLE_COPY_MOVE(LogCapture)

    QStringList messages() const { return m_messages; }
    void clear() { m_messages.clear(); }

private:
    static void handle(QtMsgType type, const QMessageLogContext &context, const QString &message);

    QString m_category;
    QStringList m_messages;
    QtMessageHandler m_previous = nullptr;
};

} // namespace kelvora::test
