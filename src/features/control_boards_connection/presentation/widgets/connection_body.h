#pragma once

#include <QWidget>

namespace kelvora {

class BaseHeading;
class ConnectionGif;

// What the connection screen shows while it connects: the loading picture,
// and the title and subtitle naming the board.
class ConnectionBody final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ConnectionBody)
public:
    explicit ConnectionBody(const QString &deviceName, QWidget *parent = nullptr);

    // The title and subtitle: the kit's heading, centred.
    BaseHeading *titles() const { return m_titles; }
    void retranslate();

private:
    QString m_deviceName;
    ConnectionGif *m_gif;
    BaseHeading *m_titles;
};

} // namespace kelvora
