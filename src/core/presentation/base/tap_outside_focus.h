#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

namespace kelvora {

// As on a phone, a tap outside the focused field takes its focus away: a
// press, within `scope`, on a widget that cannot take the focus itself and is
// not part of the focused field (inside it, or inside the control whose
// focus it takes, as a password field's eye). Escape, which then reaches
// the window alone, goes to the screen or sheet the focus was in, as it did
// with the focus there. Installed on the application object.
class TapOutsideReleasesFocus final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TapOutsideReleasesFocus)
public:
    explicit TapOutsideReleasesFocus(QWidget *scope, QObject *parent = nullptr);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QPointer<QWidget> m_scope;
    // The screen or sheet that held the focus last taken away.
    QPointer<QWidget> m_released;
    bool m_forwarding = false;
};

} // namespace kelvora
