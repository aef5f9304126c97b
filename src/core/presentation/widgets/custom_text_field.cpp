/*
 * Builds a labelled single-line text field: a line edit inside a field frame with an error label
 * below, validated when the user leaves it. Each text change goes to the frame, an optional
 * controller and valueChanged, while changed fires only for user edits; a controller's own changes
 * flow back into the edit. Optional input filters run as a validator that rewrites or rejects each
 * edit.
 */
#include "core/presentation/widgets/custom_text_field.h"

#include <QApplication>
#include <QEvent>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>
#include <QValidator>

#include "core/presentation/widgets/field_frame.h"
#include "core/presentation/widgets/kit_painting.h"
#include "core/presentation/widgets/text_controller.h"
#include "core/theme/text_styles.h"

namespace kelvora {

namespace {

// Runs the input filters on every edit. The line edit already holds the new
// text when it asks, so the text before the edit is tracked here.
class FilterValidator final : public QValidator {
public:
    // Kept up to date by textChanged, so m_before holds the last accepted text, changes made by
    // code included.
    FilterValidator(QLineEdit *edit, std::vector<InputFilter> filters)
        : QValidator(edit), m_filters(std::move(filters)), m_before(edit->text())
    {
        connect(edit, &QLineEdit::textChanged, this, [this](const QString &text) { m_before = text; });
    }

    State validate(QString &input, int &pos) const override
    {
        if (input == m_before)
            return Acceptable;
        const QString filtered = InputFilters::apply(m_filters, m_before, input);
        if (filtered == input)
            return Acceptable;
        // Filters that undo the whole edit make it Invalid, so the line edit refuses it and keeps
        // its old text.
        if (filtered == m_before)
            return Invalid;
        // The cursor moves back by what the filters removed: before "abc", pasting "x1y" gives
        // "abcx1y" with pos 6; dropping digits leaves "abcxy" and pos 5.
        pos = qBound(0, pos - int(input.size() - filtered.size()), int(filtered.size()));
        input = filtered;
        return Acceptable;
    }

private:
    std::vector<InputFilter> m_filters;
    QString m_before;
};

} // namespace

CustomTextField::CustomTextField(const QString &name, const QString &initialValue, QWidget *parent)
    : FormField(name, parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);

    m_frame = new FieldFrame(this);
    m_edit = new QLineEdit(initialValue, m_frame);
    m_edit->setObjectName(QStringLiteral("input"));
    m_edit->setFrame(false);
    m_edit->setAttribute(Qt::WA_MacShowFocusRect, false);
    setTextStyle(TextStyles::subheaderLight.font(), Qt::black);
    m_edit->installEventFilter(this);
    m_frame->setEditor(m_edit);
    // Tells the frame from the start whether there is text, as the textChanged handler does
    // afterwards.
    m_frame->setHasContent(!initialValue.isEmpty());
    layout->addWidget(m_frame);
    // Focusing the field hands focus to the line edit.
    setFocusProxy(m_edit);

    m_error = makeErrorLabel(16);
    layout->addWidget(m_error);

    setInitialValue(initialValue);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);

    // Runs for code and user changes alike, so the frame, the controller and valueChanged follow
    // setValue too.
    connect(m_edit, &QLineEdit::textChanged, this, [this](const QString &text) {
        m_frame->setHasContent(!text.isEmpty());
        if (m_controller)
            m_controller->setText(text);
        emit valueChanged(text);
    });
    // textEdited fires only for user edits, so changed stays quiet for setValue and controller
    // updates.
    connect(m_edit, &QLineEdit::textEdited, this, &CustomTextField::changed);
}

void CustomTextField::setController(TextController *controller)
{
    // Only the old controller's connections to this field are dropped; a null controller just
    // detaches and leaves the text.
    if (m_controller)
        disconnect(m_controller, nullptr, this, nullptr);
    m_controller = controller;
    if (!controller)
        return;
    m_edit->setText(controller->text());
    connect(controller, &TextController::textChanged, this, [this](const QString &text) {
        // The comparison breaks the loop between this handler and the one that writes the
        // controller.
        if (m_edit->text() != text)
            m_edit->setText(text);
    });
}

void CustomTextField::setLabel(const QString &label)
{
    m_frame->setLabel(label);
}

void CustomTextField::setObscureText(bool obscure)
{
    m_edit->setEchoMode(obscure ? QLineEdit::Password : QLineEdit::Normal);
}

bool CustomTextField::obscureText() const
{
    return m_edit->echoMode() == QLineEdit::Password;
}

void CustomTextField::setKeyboardType(KeyboardType type)
{
    m_keyboardType = type;
    updateInputHints();
}

void CustomTextField::setAutocorrect(bool autocorrect)
{
    m_autocorrect = autocorrect;
    updateInputHints();
}

void CustomTextField::setEnableSuggestions(bool enable)
{
    m_suggestions = enable;
    updateInputHints();
}

void CustomTextField::updateInputHints()
{
    // Rebuilt from all three settings every time, so the setters can run in any order; predictive
    // text goes off if either autocorrect or suggestions is off.
    Qt::InputMethodHints hints;
    switch (m_keyboardType) {
    case KeyboardType::number:
        hints |= Qt::ImhDigitsOnly;
        break;
    case KeyboardType::emailAddress:
        hints |= Qt::ImhEmailCharactersOnly;
        break;
    case KeyboardType::visiblePassword:
        hints |= Qt::ImhSensitiveData | Qt::ImhNoAutoUppercase;
        break;
    case KeyboardType::text:
    case KeyboardType::name:
        break;
    }
    if (!m_autocorrect || !m_suggestions)
        hints |= Qt::ImhNoPredictiveText;
    m_edit->setInputMethodHints(hints);
}

void CustomTextField::setSuffix(QWidget *suffix)
{
    m_frame->setTrailing(suffix);
}

void CustomTextField::setTextStyle(const QFont &font, const QColor &color)
{
    m_edit->setFont(font);
    // Hidden characters are the font's own bullet (U+2022): the style's
    // default disc is missing from the font and comes oversized from another.
    m_edit->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; border: none; padding: 0; color: %1; "
                                         "lineedit-password-character: 8226; }"
                                         "QLineEdit:disabled { color: #91979D; }")
                              .arg(kit::css(color)));
}

void CustomTextField::setReadOnly(bool readOnly)
{
    m_edit->setReadOnly(readOnly);
}

void CustomTextField::setInputFilters(std::vector<InputFilter> filters)
{
    // An empty list removes any validator.
    m_edit->setValidator(filters.empty() ? nullptr : new FilterValidator(m_edit, std::move(filters)));
}

QString CustomTextField::text() const
{
    return m_edit->text();
}

void CustomTextField::setValue(const QVariant &value)
{
    m_edit->setText(value.toString());
}

void CustomTextField::showError(const std::optional<QString> &error)
{
    m_error->setText(error.value_or(QString()));
    // A present but empty message still counts as an error: an empty label shows and the frame is
    // in its error state.
    m_error->setVisible(error.has_value());
    m_frame->setError(error.has_value());
}

bool CustomTextField::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_edit && event->type() == QEvent::FocusOut) {
        // Checked when the user leaves it (Tab, a click or a tap elsewhere, another window), not
        // when the application moves the keyboard on to a screen or a dialog that opens: coming
        // back finds the field as the user left it.
        const bool movedOn = static_cast<QFocusEvent *>(event)->reason() == Qt::OtherFocusReason &&
                             QApplication::focusWidget() != nullptr;
        if (!movedOn)
            validate();
    }
    // The filter never consumes the event itself; FormField decides.
    return FormField::eventFilter(watched, event);
}

void CustomTextField::showEvent(QShowEvent *event)
{
    FormField::showEvent(event);
    // Only the first show takes focus; later shows leave it alone.
    if (m_autofocus && !m_focusedOnce) {
        m_focusedOnce = true;
        m_edit->setFocus(Qt::OtherFocusReason);
    }
}

} // namespace kelvora
