/*
 * Holds two widgets. CheckBoxView is a checkable button painted as an 18x18 box inside its 24x24.
 * CustomCheckboxField is a FormField that puts the box beside a wrapped title, with an error label
 * under both. Any toggle of the box emits valueChanged and changed and validates at once. Focus
 * goes to the box through the focus proxy, and its ring is drawn only when its focusInEvent
 * accepted the focus reason.
 */
#include "core/presentation/widgets/custom_checkbox_field.h"

#include <QFocusEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include "core/presentation/widgets/app_icon.h"
#include "core/presentation/widgets/kit_painting.h"
#include "core/theme/text_styles.h"

namespace kelvora {

CheckBoxView::CheckBoxView(QWidget *parent) : QAbstractButton(parent)
{
    setCheckable(true);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setFixedSize(24, 24);
}

void CheckBoxView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // An inset of 3 on each side of the 24 leaves 18.
    const QRectF box(3, 3, 18, 18);
    const QColor accent = isEnabled() ? kit::argb(0xFFDD052B) : kit::argb(0xFFC2C9D1);
    if (isChecked()) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(accent);
        painter.drawRoundedRect(box, 3, 3);
        paintIcon(painter, box.adjusted(1, 1, -1, -1), AppIcon::Check, Qt::white);
    } else {
        // The 2-wide pen is centred on its path, so shrinking the rect by 1 keeps the outline
        // inside the same 18x18 as the filled box.
        painter.setPen(QPen(isEnabled() ? kit::argb(0xFF91979D) : kit::argb(0xFFC2C9D1), 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(box.adjusted(1, 1, -1, -1), 2, 2);
    }
    if (hasFocus() && m_focusRing)
        kit::paintFocusRing(painter, QRectF(rect()), 6);
}

CustomCheckboxField::CustomCheckboxField(const QString &name, const QString &title, bool initialValue, QWidget *parent)
    : FormField(name, parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    auto *row = new QHBoxLayout;
    row->setSpacing(8);
    m_box = new CheckBoxView(this);
    m_box->setObjectName(QStringLiteral("input"));
    m_box->setChecked(initialValue);
    row->addWidget(m_box);
    auto *text = new QLabel(title, this);
    text->setObjectName(QStringLiteral("title"));
    text->setFont(TextStyles::bodyLight.font());
    text->setWordWrap(true);
    row->addWidget(text, 1);
    layout->addLayout(row);

    m_error = makeErrorLabel(0);
    layout->addWidget(m_error);
    // Focus given to the field passes to the box, so Space there toggles it.
    setFocusProxy(m_box);
    setInitialValue(initialValue);

    // The connection is made after setChecked, so the initial value emits no signal and runs no
    // validation.
    connect(m_box, &QAbstractButton::toggled, this, [this](bool checked) {
        emit valueChanged(checked);
        emit changed(checked);
        // A check-box is checked as soon as it changes.
        validate();
    });
}

bool CustomCheckboxField::isChecked() const
{
    return m_box->isChecked();
}

QVariant CustomCheckboxField::value() const
{
    return m_box->isChecked();
}

void CustomCheckboxField::setValue(const QVariant &value)
{
    // Setting the same state emits no toggled. A real change emits both signals and validates,
    // just as a click does.
    m_box->setChecked(value.toBool());
}

void CustomCheckboxField::showError(const std::optional<QString> &error)
{
    m_error->setText(error.value_or(QString()));
    // A nullopt hides the label. A present but empty string shows it with no text.
    m_error->setVisible(error.has_value());
}

void CustomCheckboxField::mousePressEvent(QMouseEvent *event)
{
    // The text beside the box toggles it too.
    if (isEnabled())
        m_box->click();
    FormField::mousePressEvent(event);
}

void CheckBoxView::focusInEvent(QFocusEvent *event)
{
    // Recorded before the base handler schedules the repaint, so paintEvent sees the new value.
    m_focusRing = kit::showsFocusRing(event->reason());
    QAbstractButton::focusInEvent(event);
}

} // namespace kelvora
