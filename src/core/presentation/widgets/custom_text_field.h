#pragma once

#include <QPointer>

#include "core/presentation/widgets/form_field.h"

class QLabel;
class QLineEdit;

namespace kelvora {

class FieldFrame;
class TextController;

enum class KeyboardType { text, name, emailAddress, number, visiblePassword };

// A form text field: outlined input, check when the user leaves it or when
// the form validates, error text under it in red.
class CustomTextField final : public FormField {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CustomTextField)
public:
    explicit CustomTextField(const QString &name, const QString &initialValue = {}, QWidget *parent = nullptr);

    // With a controller the field shows and edits the controller's text.
    void setController(TextController *controller);
    void setLabel(const QString &label);
    void setObscureText(bool obscure);
    bool obscureText() const;
    void setKeyboardType(KeyboardType type);
    KeyboardType keyboardType() const { return m_keyboardType; }
    void setAutofillHints(const QStringList &hints) { m_autofillHints = hints; }
    QStringList autofillHints() const { return m_autofillHints; }
    void setAutocorrect(bool autocorrect);
    void setEnableSuggestions(bool enable);
    void setSuffix(QWidget *suffix);
    void setTextStyle(const QFont &font, const QColor &color);
    void setReadOnly(bool readOnly);
    void setAutofocus(bool autofocus) { m_autofocus = autofocus; }
    void setInputFilters(std::vector<InputFilter> filters);

    QString text() const;
    QLineEdit *lineEdit() const { return m_edit; }
    QVariant value() const override { return text(); }
    void setValue(const QVariant &value) override;

signals:
    // Every change the user makes.
    void changed(const QString &text);

protected:
    void showError(const std::optional<QString> &error) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void updateInputHints();

    FieldFrame *m_frame;
    QLineEdit *m_edit;
    QLabel *m_error;
    QPointer<TextController> m_controller;
    KeyboardType m_keyboardType = KeyboardType::text;
    QStringList m_autofillHints;
    bool m_autocorrect = true;
    bool m_suggestions = true;
    bool m_autofocus = false;
    bool m_focusedOnce = false;
};

} // namespace kelvora
