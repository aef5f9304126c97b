#pragma once

#include "core/presentation/base/base_screen.h"

namespace kelvora {

class BaseHeading;
class BaseSecondaryAppBar;

// An inner screen: the secondary bar, then inside insets of 16 the heading
// and the body 16 apart, and an optional floating button at the lower right.
class BaseSecondaryScreen : public BaseScreen {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(BaseSecondaryScreen)
public:
    BaseSecondaryScreen(BaseSecondaryAppBar *appBar, BaseHeading *heading, QWidget *body,
                        QWidget *floatingActionButton = nullptr, bool resizeForKeyboard = true,
                        QWidget *parent = nullptr);

    BaseSecondaryAppBar *appBar() const { return m_appBar; }
    BaseHeading *heading() const { return m_heading; }
    QWidget *body() const { return m_body; }
    QWidget *floatingActionButton() const { return m_fab; }
    bool resizesForKeyboard() const { return m_resizeForKeyboard; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void placeFab();

    BaseSecondaryAppBar *m_appBar;
    BaseHeading *m_heading;
    QWidget *m_body;
    QWidget *m_fab;
    bool m_resizeForKeyboard;
};

} // namespace kelvora
