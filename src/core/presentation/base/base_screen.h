#pragma once

#include <functional>

#include <QMargins>
#include <QPointer>
#include <QWidget>

class QVBoxLayout;

namespace kelvora {

class CustomTextField;

// What every screen of the kit shares: a white page that goes back on Escape,
// Alt+Left or the mouse's back button, and a busy mode in which, while an
// operation runs, it refuses to go back and disables its other actions. A
// screen with text fields puts the keyboard in the first empty one when it
// shows, and back in a field (the one that failed, else the one the user left,
// else the first) when a busy mode ends.
class BaseScreen : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(BaseScreen)
public:
    explicit BaseScreen(QWidget *parent = nullptr);

    // While busy, back is refused and every action but those in `keepEnabled`
    // (a stop button, say) is disabled; they come back as they were after.
    void setBusy(bool busy, const QList<QWidget *> &keepEnabled = {});
    bool isBusy() const { return m_busy; }

    // Replaces the default back (one entry back in the router).
    void setOnBack(std::function<void()> onBack) { m_onBack = std::move(onBack); }
    // The system's back: refused while busy; true when it went back.
    bool requestBack();

signals:
    void busyChanged(bool busy);

protected:
    // Puts the bar at the top and gives the column under it, inside `insets`.
    QVBoxLayout *frame(QWidget *appBar, QMargins insets, int spacing);

    void keyPressEvent(QKeyEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;

private:
    QList<CustomTextField *> textFields() const;
    void focusFieldAfterBusy();

    bool m_busy = false;
    QPointer<CustomTextField> m_fieldBeforeBusy;
    std::function<void()> m_onBack;
    QList<QPointer<QWidget>> m_disabled;
};

} // namespace kelvora
