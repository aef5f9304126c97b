#pragma once

#include "features/auth/presentation/widgets/auth_form.h"

namespace kelvora {

// The address the reset link goes to, and the send button.
class ForgotPasswordForm final : public AuthForm {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ForgotPasswordForm)
public:
    using Submit = std::function<void(const QString &email)>;
    explicit ForgotPasswordForm(Submit onSubmit, QWidget *parent = nullptr);

    CustomTextField *email() const { return m_email; }

protected:
    void onValid() override;

private:
    Submit m_onSubmit;
    CustomTextField *m_email;
};

} // namespace kelvora
