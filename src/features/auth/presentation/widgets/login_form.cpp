/*
 * Assembles the sign-in form: e-mail, password, a right-aligned forgotten-password link under the
 * fields, and a centred footer row with the registration link. The links call the callbacks given.
 * The submit callback receives the address and the password as typed, once both fields pass.
 */
#include "features/auth/presentation/widgets/login_form.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "core/presentation/widgets/custom_text_field.h"
#include "core/presentation/widgets/kit_painting.h"
#include "core/theme/text_styles.h"
#include "features/auth/presentation/widgets/auth_link_button.h"

namespace kelvora {

namespace {
const QString prefix = QStringLiteral("features.auth.presentation.widgets.login_form.");
}

LoginForm::LoginForm(Submit onSubmit, std::function<void()> onForgotPassword, std::function<void()> onRegister,
                     QWidget *parent)
    : AuthForm(prefix + QStringLiteral("button.login"), parent), m_onSubmit(std::move(onSubmit))
{
    setObjectName(QStringLiteral("loginForm"));
    m_email = emailField(QStringLiteral("email"), prefix + QStringLiteral("form.email"));
    m_password = passwordField(QStringLiteral("password"), QStringLiteral("password"), &m_eye);
    // The password only has to be present; unlike the e-mail, it gets no pattern check.
    m_password->setValidator(required(prefix + QStringLiteral("form.password")));
    addField(prefix + QStringLiteral("form.password"), m_password);

    m_forgot = new AuthLinkButton(QString());
    m_forgot->setObjectName(QStringLiteral("forgotPasswordLink"));
    bindText(prefix + QStringLiteral("button.forgot_password"), [this](const QString &t) { m_forgot->setText(t); });
    connect(m_forgot, &QAbstractButton::clicked, this, std::move(onForgotPassword));
    // Inserted before the column's stretch, so it sits directly under the password field.
    fieldsColumn()->insertWidget(fieldsColumn()->count() - 1, m_forgot, 0, Qt::AlignRight);

    auto *footer = new QWidget;
    footer->setObjectName(QStringLiteral("loginFooter"));
    auto *row = new QHBoxLayout(footer);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    auto *noAccount = new QLabel(footer);
    noAccount->setObjectName(QStringLiteral("noAccountText"));
    noAccount->setFont(TextStyles::bodyLight.font());
    kit::setTextColor(noAccount, kit::argb(0xFF1E1D1C));
    // The row has no spacing, so the trailing space is what keeps this text apart from the link
    // beside it.
    bindText(prefix + QStringLiteral("text.no_account"),
             [noAccount](const QString &t) { noAccount->setText(t + QLatin1Char(' ')); });
    m_register = new AuthLinkButton(QString(), footer);
    m_register->setObjectName(QStringLiteral("registerLink"));
    bindText(prefix + QStringLiteral("button.register"), [this](const QString &t) { m_register->setText(t); });
    connect(m_register, &QAbstractButton::clicked, this, std::move(onRegister));
    // Stretches on both sides centre the text and the link in the footer.
    row->addStretch(1);
    row->addWidget(noAccount);
    row->addWidget(m_register);
    row->addStretch(1);
    addFooter(footer);
}

void LoginForm::onValid()
{
    m_onSubmit(m_email->text(), m_password->text());
}

} // namespace kelvora
