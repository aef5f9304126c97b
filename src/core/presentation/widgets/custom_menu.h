#pragma once

#include <QCoroTask>
#include <QWidget>

namespace kelvora {

class ActionList;
class PageRouteInfo;

// The main menu: a sheet over the whole window with the four top-level
// destinations (home page, control boards, memories, settings).
class CustomMenu final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CustomMenu)
public:
    explicit CustomMenu(QWidget *parent = nullptr);

    // Opens the menu on the router that holds `context`; completes when it closes.
    static QCoro::Task<> show(QWidget *context);
    using QWidget::show;

    ActionList *list() const { return m_list; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void navigateTo(const PageRouteInfo &route, bool replace = true);

    ActionList *m_list = nullptr;
};

} // namespace kelvora
