#pragma once

#include <QWidget>

class QAbstractButton;
class QLabel;

namespace kelvora {

class StartupProblem;

// What the window shows when the application cannot start: the reason, what
// to do about it, and a button that closes the window, in the shipped texts of
// the user's language. Plain texts: paths and messages are shown as they are.
class StartupFailureView final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(StartupFailureView)
public:
    explicit StartupFailureView(const StartupProblem &problem, QWidget *parent = nullptr);

    QString reason() const;
    QString remedy() const;
    QAbstractButton *closeButton() const { return m_close; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    QLabel *m_reason;
    QLabel *m_remedy;
    QAbstractButton *m_close;
};

} // namespace kelvora
