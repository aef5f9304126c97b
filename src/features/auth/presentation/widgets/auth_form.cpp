/*
 * Gives the account forms their shared frame: a frameless scrolling column that keeps the fields
 * at the top, the submit button under it and room for a footer after the button. Subclasses add
 * fields through the helpers, and each helper binds its caption with bindText. submit is reached
 * by the button or by Enter; it checks every field through FormState and calls the subclass's
 * onValid only when all pass and no request is loading. Each bound text is kept with its key and
 * set again when the language changes.
 */
#include "features/auth/presentation/widgets/auth_form.h"

#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

#include "core/extensions/string_extensions.h"
#include "core/presentation/widgets/custom_primary_button.h"
#include "core/presentation/widgets/custom_text_field.h"
#include "core/presentation/widgets/form_field.h"
#include "core/presentation/widgets/labeled_text_field.h"
#include "core/presentation/widgets/password_eye_button.h"

namespace kelvora {

AuthForm::AuthForm(const QString &buttonKey, QWidget *parent) : QWidget(parent)
{
    m_outer = new QVBoxLayout(this);
    m_outer->setContentsMargins(0, 0, 0, 0);
    m_outer->setSpacing(16);

    // Only the field column scrolls; the button and the footer stay outside it. The scroll area
    // itself never takes keyboard focus.
    auto *scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("authFormScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setFocusPolicy(Qt::NoFocus);
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("authFormFields"));
    m_fields = new QVBoxLayout(content);
    m_fields->setContentsMargins(0, 0, 0, 0);
    m_fields->setSpacing(16);
    // This stretch must stay the last item of the column, because every insertion is made just
    // before it.
    m_fields->addStretch(1);
    scroll->setWidget(content);
    m_outer->addWidget(scroll, 1);

    m_form = new FormState(content);
    m_button = new CustomPrimaryButton(QString(), this);
    m_button->setObjectName(QStringLiteral("submitButton"));
    m_outer->addWidget(m_button);
    // The button label is bound like any caption, so it follows a language change too.
    bindText(buttonKey, [this](const QString &text) { m_button->setLabel(text); });
    connect(m_button, &QAbstractButton::clicked, this, &AuthForm::submit);
}

void AuthForm::setLoading(bool loading)
{
    m_loading = loading;
    // The disabled button stops clicks while loading, and the guard in submit stops Enter, so a
    // second request cannot start.
    m_button->setLoading(loading);
    m_button->setEnabled(!loading);
}

void AuthForm::submit()
{
    if (m_loading)
        return;
    // A refusal brings the first field in error into view, on a small window too.
    if (m_form->validate())
        onValid();
}

LabeledField *AuthForm::addField(const QString &labelKey, QWidget *input)
{
    // The caption starts empty and bindText fills it at once. With only the stretch in the column,
    // count() - 1 is 0; after two fields it is 2, so fields appear in the order they are added.
    auto *field = new LabeledField(QString(), input);
    bindText(labelKey, [caption = field->caption()](const QString &text) { caption->setText(text); });
    // Above the stretch that keeps the fields at the top.
    m_fields->insertWidget(m_fields->count() - 1, field);
    return field;
}

CustomTextField *AuthForm::emailField(const QString &name, const QString &labelKey)
{
    auto *field = new CustomTextField(name);
    field->setObjectName(name);
    field->setKeyboardType(KeyboardType::emailAddress);
    field->setAutofillHints({QStringLiteral("email")});
    field->setValidator(Validators::compose({required(labelKey), emailPattern()}));
    addField(labelKey, field);
    return field;
}

CustomTextField *AuthForm::passwordField(const QString &name, const QString &autofillHint, PasswordEyeButton **eye)
{
    auto *field = new CustomTextField(name);
    field->setObjectName(name);
    field->setKeyboardType(KeyboardType::visiblePassword);
    field->setAutofillHints({autofillHint});
    field->setAutocorrect(false);
    field->setEnableSuggestions(false);
    field->setObscureText(true);
    auto *button = new PasswordEyeButton;
    button->setTextHidden(true);
    field->setSuffix(button);
    // Each click reads the field's current state and sets the opposite on both widgets; for
    // example, a hidden field becomes shown and the button stops showing its hidden state.
    connect(button, &QAbstractButton::clicked, field, [field, button] {
        const bool hidden = !field->obscureText();
        field->setObscureText(hidden);
        button->setTextHidden(hidden);
    });
    *eye = button;
    return field;
}

void AuthForm::addFooter(QWidget *footer)
{
    // Reparenting gives the form ownership of the footer, which goes after the button and outside
    // the scrolling column.
    footer->setParent(this);
    m_outer->addWidget(footer);
}

FieldValidator AuthForm::required(const QString &labelKey)
{
    // Both texts are looked up when the check runs, so a message shown after a language change is
    // in the new language. The field's caption fills the field placeholder.
    return [labelKey](const QVariant &value) {
        return Validators::required(kelvora::tr(QStringLiteral("miscellaneous.validations.required"),
                                                {{QStringLiteral("field"), kelvora::tr(labelKey)}}))(value);
    };
}

FieldValidator AuthForm::emailPattern()
{
    return [](const QVariant &value) {
        return Validators::email(kelvora::tr(QStringLiteral("miscellaneous.validations.email")))(value);
    };
}

FieldValidator AuthForm::sameAs(const CustomTextField *other, const QString &messageKey)
{
    return [other, messageKey](const QVariant &value) -> std::optional<QString> {
        // Compares with the other field's text at the moment of the check, by plain text equality.
        if (value.toString() != other->text())
            return kelvora::tr(messageKey);
        return std::nullopt;
    };
}

void AuthForm::bindText(const QString &key, std::function<void(const QString &)> setter)
{
    // The setter runs once now and is stored with its key; retranslate replays every setter in the
    // order they were bound.
    setter(kelvora::tr(key));
    m_texts.emplace_back(key, std::move(setter));
}

void AuthForm::retranslate()
{
    for (const auto &[key, setter] : m_texts)
        setter(kelvora::tr(key));
}

void AuthForm::keyPressEvent(QKeyEvent *event)
{
    // Enter in a field or on the consent box, which leave it to the form; a
    // button or a link takes its own.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // Handled even while loading, when submit returns at once. Accepting the event keeps the
        // key from reaching the parent widget.
        submit();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void AuthForm::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        retranslate();
}

} // namespace kelvora
