#pragma once

#include <QObject>
#include <QUrl>

namespace kelvora {

// The operating system's deep-link source: the link the application was
// started with, and links handed over later by a second start.
class AppLinks final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AppLinks)
public:
    static AppLinks &instance();

    QUrl initialLink() const { return m_initialLink; }
    void setInitialLink(const QUrl &link) { m_initialLink = link; }
    void deliver(const QUrl &link) { emit linkReceived(link); }

signals:
    void linkReceived(const QUrl &link);

private:
    AppLinks() = default;
    QUrl m_initialLink;
};

} // namespace kelvora
