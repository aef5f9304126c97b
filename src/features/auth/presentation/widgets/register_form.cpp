/*
 * Builds the registration form with e-mail, company name, country, password, confirmation and
 * consent box, in that order. Company, password and confirmation are always required. The
 * confirmation must equal the password, and the consent must be ticked. The country is required
 * only in the earlier build. When all checks pass, the callback gets a Values with the four texts;
 * the confirmation is not included.
 */
#include "features/auth/presentation/widgets/register_form.h"

#include <QLabel>
#include <QVBoxLayout>

#include "core/config/running_build.h"
#include "core/extensions/string_extensions.h"
#include "core/presentation/widgets/custom_checkbox_field.h"
#include "core/presentation/widgets/custom_text_field.h"
#include "core/presentation/widgets/kit_painting.h"
#include "core/theme/text_styles.h"

namespace kelvora {

namespace {
const QString prefix = QStringLiteral("features.auth.presentation.widgets.register_form.");
}

RegisterForm::RegisterForm(Submit onSubmit, QWidget *parent)
    : AuthForm(prefix + QStringLiteral("button.register"), parent), m_onSubmit(std::move(onSubmit))
{
    setObjectName(QStringLiteral("registerForm"));
    m_email = emailField(QStringLiteral("email"), prefix + QStringLiteral("form.email"));

    m_company = new CustomTextField(QStringLiteral("companyName"));
    m_company->setObjectName(QStringLiteral("companyName"));
    m_company->setValidator(required(prefix + QStringLiteral("form.company_name")));
    addField(prefix + QStringLiteral("form.company_name"), m_company);

    m_country = new CustomTextField(QStringLiteral("country"));
    m_country->setObjectName(QStringLiteral("country"));
    // The earlier build registers no account without a country.
    if (runningBuildVariant() == BuildVariant::previous)
        m_country->setValidator(required(prefix + QStringLiteral("form.country")));
    addField(prefix + QStringLiteral("form.country"), m_country);

    m_password = passwordField(QStringLiteral("password"), QStringLiteral("newPassword"), &m_passwordEye);
    m_password->setValidator(required(prefix + QStringLiteral("form.password")));
    addField(prefix + QStringLiteral("form.password"), m_password);

    // Both password fields use the newPassword autofill hint, and the confirmation gets an eye of
    // its own.
    m_confirm = passwordField(QStringLiteral("confirmPassword"), QStringLiteral("newPassword"), &m_confirmEye);
    // The match reads the password field's text when the check runs, so changing the password
    // after typing the confirmation is caught by the next full check.
    m_confirm->setValidator(
        Validators::compose({required(prefix + QStringLiteral("form.confirm_password")),
                             sameAs(m_password, prefix + QStringLiteral("validation.passwords_not_matching"))}));
    addField(prefix + QStringLiteral("form.confirm_password"), m_confirm);

    m_consent = new CustomCheckboxField(QStringLiteral("dataConsent"), QString());
    m_consent->setObjectName(QStringLiteral("dataConsent"));
    // The consent caption is the checkbox field's QLabel child named title. Its font and bound
    // text are set on that label directly.
    auto *consentText = m_consent->findChild<QLabel *>(QStringLiteral("title"));
    consentText->setFont(TextStyles::captionLight.font());
    bindText(prefix + QStringLiteral("form.data_consent"),
             [consentText](const QString &t) { consentText->setText(t); });
    const QString consentKey = prefix + QStringLiteral("validation.data_consent_required");
    // The value is read as a bool; an unticked box fails with the translated consent message.
    m_consent->setValidator([consentKey](const QVariant &value) -> std::optional<QString> {
        if (!value.toBool())
            return kelvora::tr(consentKey);
        return std::nullopt;
    });
    // Goes before the stretch, so the box follows the confirmation field.
    fieldsColumn()->insertWidget(fieldsColumn()->count() - 1, m_consent);
}

void RegisterForm::onValid()
{
    m_onSubmit(Values{m_email->text(), m_password->text(), m_company->text(), m_country->text()});
}

} // namespace kelvora
