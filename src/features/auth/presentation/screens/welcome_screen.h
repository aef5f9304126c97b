#pragma once

#include <functional>

#include <QCoroTask>
#include <QPointer>

#include "core/presentation/base/base_screen.h"

class QLabel;

namespace kelvora {

class CustomPrimaryButton;

// The first start's greeting. Its start button ends the first launch (the
// call given) and leads to the sign-in screen.
class WelcomeScreen final : public BaseScreen {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(WelcomeScreen)
public:
    explicit WelcomeScreen(std::function<QCoro::Task<>()> endFirstLaunch, QWidget *parent = nullptr);

    CustomPrimaryButton *startButton() const { return m_start; }
    QLabel *titleLabel() const { return m_title; }

protected:
    void changeEvent(QEvent *event) override;

private:
    static QCoro::Task<> start(QPointer<WelcomeScreen> self);
    void retranslate();

    std::function<QCoro::Task<>()> m_endFirstLaunch;
    QLabel *m_title;
    QLabel *m_subtitle;
    CustomPrimaryButton *m_start;
};

} // namespace kelvora
