#pragma once

#include <memory>

#include <QCoroTask>
#include <QPointer>

#include "core/presentation/base/base_screen.h"

class QLabel;

namespace kelvora {

class AppService;
class CustomPrimaryButton;

// The first start's greeting. Its start button ends the first launch and
// leads to the sign-in screen.
class WelcomeScreen final : public BaseScreen {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(WelcomeScreen)
public:
    explicit WelcomeScreen(std::shared_ptr<AppService> app, QWidget *parent = nullptr);

    CustomPrimaryButton *startButton() const { return m_start; }
    QLabel *titleLabel() const { return m_title; }

protected:
    void changeEvent(QEvent *event) override;

private:
    static QCoro::Task<> start(QPointer<WelcomeScreen> self);
    void retranslate();

    std::shared_ptr<AppService> m_app;
    QLabel *m_title;
    QLabel *m_subtitle;
    CustomPrimaryButton *m_start;
};

} // namespace kelvora
