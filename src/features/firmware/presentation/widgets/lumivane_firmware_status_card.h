#pragma once

#include <functional>

#include <QWidget>

namespace kelvora {

class ActionList;

// What the board runs: its firmware name in a blue row that opens the
// detail, or a grey row without action when the board reports none.
class LumivaneFirmwareStatusCard final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LumivaneFirmwareStatusCard)
public:
    LumivaneFirmwareStatusCard(bool available, const QString &firmwareName, std::function<void()> onTap,
                               QWidget *parent = nullptr);

    bool isAvailable() const { return m_available; }
    ActionList *list() const { return m_list; }

private:
    bool m_available;
    ActionList *m_list;
};

} // namespace kelvora
