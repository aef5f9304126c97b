#pragma once

#include <QWidget>

class QLabel;

namespace kelvora {

class CustomPrimaryButton;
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

private:
    QLabel *m_reason;
    QLabel *m_remedy;
    CustomPrimaryButton *m_close;
};

} // namespace kelvora
