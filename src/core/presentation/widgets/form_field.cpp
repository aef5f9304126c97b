#include "core/presentation/widgets/form_field.h"

#include <QApplication>
#include <QLabel>
#include <QScrollArea>

#include "core/presentation/widgets/kit_painting.h"
#include "core/theme/text_styles.h"

namespace kelvora {

namespace {
// Brings a field that refused its value into view with its error, in whatever scrolls it.
void bringIntoView(QWidget *field)
{
    // The error just shown changes the heights the scroll areas go by.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    for (QWidget *up = field->parentWidget(); up; up = up->parentWidget()) {
        auto *scroll = qobject_cast<QScrollArea *>(up);
        if (scroll && scroll->widget() && scroll->widget()->isAncestorOf(field))
            scroll->ensureWidgetVisible(field, 0, 8);
    }
}
} // namespace

FormField::FormField(const QString &name, QWidget *parent) : QWidget(parent), m_name(name)
{
    setObjectName(name);
    // A fixed entry says so at once; a wrong one is told when the field is left.
    connect(this, &FormField::valueChanged, this, [this] {
        if (m_error && isValid())
            validate();
    });
}

QLabel *FormField::makeErrorLabel(int indent)
{
    auto *label = new QLabel(this);
    label->setObjectName(QStringLiteral("error"));
    label->setFont(TextStyles::captionLight.font());
    label->setWordWrap(true);
    label->setContentsMargins(indent, 0, indent, 0);
    kit::setTextColor(label, kit::argb(0xFFF03738));
    label->hide();
    return label;
}

bool FormField::validate()
{
    const std::optional<QString> error = m_validator ? m_validator(value()) : std::nullopt;
    if (error != m_error) {
        m_error = error;
        showError(m_error);
        emit errorChanged();
    }
    return !error;
}

bool FormField::isValid() const
{
    return !m_validator || !m_validator(value());
}

void FormField::reset()
{
    setValue(m_initial);
    if (m_error) {
        m_error.reset();
        showError(m_error);
        emit errorChanged();
    }
}

FormState::FormState(QWidget *root) : QObject(root), m_root(root) {}

QList<FormField *> FormState::fields() const
{
    return m_root ? m_root->findChildren<FormField *>() : QList<FormField *>{};
}

FormField *FormState::field(const QString &name) const
{
    for (FormField *field : fields()) {
        if (field->name() == name)
            return field;
    }
    return nullptr;
}

bool FormState::validate()
{
    FormField *firstRefused = nullptr;
    for (FormField *field : fields()) {
        // A field the form hides (a password only some choices ask for) is no entry.
        if (!field->isVisibleTo(m_root))
            continue;
        if (!field->validate() && !firstRefused)
            firstRefused = field;
    }
    // The keyboard goes where the fix is, and the fix comes into view with its
    // message, unless the keyboard is in another window.
    const QWidget *focus = QApplication::focusWidget();
    if (firstRefused && firstRefused->isVisible() && firstRefused->isEnabled() &&
        (!focus || focus->window() == firstRefused->window())) {
        firstRefused->setFocus(Qt::OtherFocusReason);
        bringIntoView(firstRefused);
    }
    return !firstRefused;
}

bool FormState::isValid() const
{
    const QList<FormField *> all = fields();
    return std::all_of(all.begin(), all.end(), [](const FormField *field) { return field->isValid(); });
}

QVariantMap FormState::values() const
{
    QVariantMap values;
    for (FormField *field : fields())
        values.insert(field->name(), field->value());
    return values;
}

void FormState::reset()
{
    for (FormField *field : fields())
        field->reset();
}

} // namespace kelvora
