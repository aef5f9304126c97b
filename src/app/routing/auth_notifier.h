#pragma once

#include <QObject>

namespace kelvora {

// Tells the router to evaluate its guards again on every authentication event.
class AuthNotifier final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AuthNotifier)
public:
    explicit AuthNotifier(QObject *parent = nullptr);

signals:
    void changed();
};

} // namespace kelvora
