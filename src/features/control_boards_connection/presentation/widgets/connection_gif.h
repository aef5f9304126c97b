#pragma once

#include <QWidget>

namespace kelvora {

// The looping loading picture of the connection screen.
class ConnectionGif final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ConnectionGif)
public:
    explicit ConnectionGif(int size = 120, QWidget *parent = nullptr);
};

} // namespace kelvora
