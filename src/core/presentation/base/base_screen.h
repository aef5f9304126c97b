#pragma once

#include <functional>

#include <QCoroTask>
#include <QMargins>
#include <QPointer>
#include <QWidget>

class QAbstractButton;
class QVBoxLayout;

namespace kelvora {

class CustomTextField;

// What every screen of the kit shares: a white page that goes back on Escape,
// Alt+Left or the mouse's back button, and a busy mode in which, while an
// operation runs, it refuses to go back and disables its other actions. A
// screen with text fields puts the keyboard in the first empty one (else the
// first one) when it shows, and back in a field (the one that failed, else the one the user left,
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

    // Back from a form: leaves at once, or, on a screen with unsaved work
    // (UnsavedWork), once the user chose to drop it.
    void leaveAskingAboutChanges();

    // The screen's one main action: Enter on the screen, or in a field that
    // does not take it itself, presses it while it is shown and enabled.
    void setDefaultButton(QAbstractButton *button);
    QAbstractButton *defaultButton() const;

signals:
    void busyChanged(bool busy);

protected:
    // Puts the bar at the top and gives the column under it, inside `insets`.
    QVBoxLayout *frame(QWidget *appBar, QMargins insets, int spacing);

    void keyPressEvent(QKeyEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    // Puts the keyboard in the first field (the first empty one when asked),
    // its text selected, unless it is in another screen or layer, or in a field
    // of this one, already. A screen whose fields show once its data came calls
    // it then.
    void focusFirstField(bool preferEmpty = false);
    // Where the keyboard starts: the first field, else a retry that took the
    // place of the content, else the default button, unless the keyboard is on
    // a control already. A screen whose content shows once its data came calls
    // it then.
    void takeStartingFocus();

private:
    static QCoro::Task<> askToLeave(QPointer<BaseScreen> self);
    QList<CustomTextField *> textFields() const;
    void focusFieldAfterBusy();

    bool m_busy = false;
    bool m_askingToLeave = false;
    QPointer<CustomTextField> m_fieldBeforeBusy;
    std::function<void()> m_onBack;
    // A button; held as a widget so this header needs no button's.
    QPointer<QWidget> m_defaultButton;
    QList<QPointer<QWidget>> m_disabled;
};

} // namespace kelvora
