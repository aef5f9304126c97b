#pragma once

#include <functional>

#include <QWidget>

#include "models/entities/gateway_simple.h"

namespace kelvora {

class ActionListTile;

// One gateway of the list: its id, its model's external code and a "+", or a
// small spinner while its board is being probed (when it takes no tap).
class GatewayCard final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(GatewayCard)
public:
    GatewayCard(const GatewaySimple &gateway, std::function<void()> onTap, bool busy, QWidget *parent = nullptr);

    ActionListTile *tile() const { return m_tile; }
    bool isBusy() const { return m_busy; }
    void setBusy(bool busy);

private:
    void build();

    GatewaySimple m_gateway;
    std::function<void()> m_onTap;
    ActionListTile *m_tile = nullptr;
    QWidget *m_list = nullptr;
    bool m_busy;
};

} // namespace kelvora
