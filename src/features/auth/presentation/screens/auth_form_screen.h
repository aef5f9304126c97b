#pragma once

#include "core/presentation/base/base_secondary_screen.h"

namespace kelvora {

class AppRouter;
class AuthForm;

// An account form on a secondary screen: the back button when there is a
// screen below, the heading aligned to the start, the form as the body.
class AuthFormScreen : public BaseSecondaryScreen {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AuthFormScreen)
public:
    AuthForm *formWidget() const { return m_form; }

protected:
    AuthFormScreen(const QString &titleKey, const QString &subtitleKey, AuthForm *form, QWidget *parent);

    // The router, while this screen is the one shown; navigation happens only then.
    AppRouter *routerWhileShown() const;
    // Busy while a request runs: back refused, the other actions off.
    void setLoading(bool loading);

    void changeEvent(QEvent *event) override;

private:
    void retranslate();

    QString m_titleKey;
    QString m_subtitleKey;
    AuthForm *m_form;
};

} // namespace kelvora
