#pragma once

#include <functional>
#include <vector>

#include <QWidget>

#include "core/presentation/widgets/validators.h"

class QLabel;
class QVBoxLayout;

namespace kelvora {

class CustomPrimaryButton;
class CustomTextField;
class FormState;
class LabeledField;
class PasswordEyeButton;

// What the account forms share: a scrolling column of labelled fields, the
// full-width button under it, checks when a field loses focus and all again
// on the button or on Enter, and texts that follow a language change.
class AuthForm : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AuthForm)
public:
    FormState &form() const { return *m_form; }
    CustomPrimaryButton *submitButton() const { return m_button; }
    // While loading the button shows its spinner and takes no press.
    void setLoading(bool loading);
    bool isLoading() const { return m_loading; }
    // Validates every field; submits only when all pass.
    void submit();

protected:
    AuthForm(const QString &buttonKey, QWidget *parent);

    virtual void onValid() = 0;

    QVBoxLayout *fieldsColumn() const { return m_fields; }
    // Adds a field under its translated caption.
    LabeledField *addField(const QString &labelKey, QWidget *input);
    CustomTextField *emailField(const QString &name, const QString &labelKey);
    // A hidden password with its eye button, which flips what the field shows.
    CustomTextField *passwordField(const QString &name, const QString &autofillHint, PasswordEyeButton **eye);
    // Puts the widget after the button (a footer).
    void addFooter(QWidget *footer);

    // The checks translate their messages when they run.
    static FieldValidator required(const QString &labelKey);
    static FieldValidator emailPattern();
    static FieldValidator sameAs(const CustomTextField *other, const QString &messageKey);

    // Sets a text now and again after every language change.
    void bindText(const QString &key, std::function<void(const QString &)> setter);

    void changeEvent(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void retranslate();

    FormState *m_form;
    QVBoxLayout *m_fields;
    QVBoxLayout *m_outer;
    CustomPrimaryButton *m_button;
    bool m_loading = false;
    std::vector<std::pair<QString, std::function<void(const QString &)>>> m_texts;
};

} // namespace kelvora
