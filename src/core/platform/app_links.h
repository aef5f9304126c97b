#pragma once

#include <QList>
#include <QObject>
#include <QStringList>
#include <QUrl>

namespace kelvora {

// The operating system's deep-link source: links from the command line and
// links handed over later by a second start. Links that arrive before anyone
// listens are kept until the router takes them.
class AppLinks final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AppLinks)
public:
    static inline const QString scheme = QStringLiteral("kelvora");

    static AppLinks &instance();

    // The arguments that are links of the application's scheme.
    static QList<QUrl> linksFromArguments(const QStringList &arguments);

    void deliver(const QUrl &link);
    QList<QUrl> takePendingLinks() { return std::exchange(m_pending, {}); }

signals:
    void linkReceived(const QUrl &link);

private:
    AppLinks() = default;
    QList<QUrl> m_pending;
};

} // namespace kelvora
