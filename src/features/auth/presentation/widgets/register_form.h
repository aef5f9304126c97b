/*
 * Declares the registration form and the values it hands on. Every field and both eye buttons are
 * exposed so the screen can reach them.
 */
#pragma once

#include "features/auth/presentation/widgets/auth_form.h"

namespace kelvora {

class CustomCheckboxField;

// E-mail, company, country, password and its confirmation, and the consent
// to the processing of the data, which must be given.
class RegisterForm final : public AuthForm {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RegisterForm)
public:
    // What a valid form submits. The confirmation is left out, and country may be empty where the
    // country is not required.
    struct Values {
        QString email;
        QString password;
        QString companyName;
        QString country;
    };
    using Submit = std::function<void(const Values &values)>;
    explicit RegisterForm(Submit onSubmit, QWidget *parent = nullptr);

    CustomTextField *email() const { return m_email; }
    CustomTextField *companyName() const { return m_company; }
    CustomTextField *country() const { return m_country; }
    CustomTextField *password() const { return m_password; }
    CustomTextField *confirmPassword() const { return m_confirm; }
    PasswordEyeButton *passwordEye() const { return m_passwordEye; }
    PasswordEyeButton *confirmPasswordEye() const { return m_confirmEye; }
    CustomCheckboxField *dataConsent() const { return m_consent; }

protected:
    void onValid() override;

private:
    Submit m_onSubmit;
    CustomTextField *m_email;
    CustomTextField *m_company;
    CustomTextField *m_country;
    CustomTextField *m_password;
    CustomTextField *m_confirm;
    // Both eyes are set by passwordField through its out-parameter in the constructor.
    PasswordEyeButton *m_passwordEye = nullptr;
    PasswordEyeButton *m_confirmEye = nullptr;
    CustomCheckboxField *m_consent;
};

} // namespace kelvora
