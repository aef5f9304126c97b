/*
 * Builds the full-width main button: a label and a spinner centred in one row, one of them shown
 * at a time, over a surface recoloured by refreshLook whenever the enabled or loading state
 * changes.
 */
#include "core/presentation/widgets/custom_primary_button.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>

#include "core/presentation/widgets/kit_painting.h"
#include "core/presentation/widgets/spinner.h"
#include "core/theme/text_styles.h"

namespace kelvora {

CustomPrimaryButton::CustomPrimaryButton(const QString &label, QWidget *parent) : KitButton(parent)
{
    setOverlayColor(Qt::black);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);

    m_label = makeLabel(label, TextStyles::subheaderHeavy.font(), Qt::white);
    m_label->setObjectName(QStringLiteral("label"));
    m_spinner = new Spinner(20, 2, Qt::white, this);
    m_spinner->setObjectName(QStringLiteral("spinner"));
    m_spinner->hide();

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(12, 16, 12, 16);
    layout->addStretch();
    layout->addWidget(m_label);
    layout->addWidget(m_spinner);
    layout->addStretch();
    // The same height with label or spinner, so that the row does not jump.
    setMinimumHeight(32 + qMax(kit::lineHeight(m_label->font()), 20));
    refreshLook();
}

void CustomPrimaryButton::refreshLook()
{
    // Disabled looks it; a busy button keeps its colour behind the spinner.
    const bool active = isEnabled() || m_loading;
    // A loading button keeps the active fill even when disabled, but its label colour follows only
    // the enabled state.
    setSurface(active ? kit::argb(0xFFDD052B) : kit::argb(0xFFE0E4E8), 16);
    setLabelColor(m_label, isEnabled() ? QColor(Qt::white) : kit::argb(0xFF91979D));
}

void CustomPrimaryButton::changeEvent(QEvent *event)
{
    KitButton::changeEvent(event);
    if (event->type() == QEvent::EnabledChange)
        refreshLook();
}

void CustomPrimaryButton::setLabel(const QString &label)
{
    m_label->setText(label);
}

QString CustomPrimaryButton::label() const
{
    return m_label->text();
}

void CustomPrimaryButton::setLoading(bool loading)
{
    m_loading = loading;
    m_label->setVisible(!loading);
    m_spinner->setVisible(loading);
    // Recoloured here too because the loading flag feeds the fill chosen in refreshLook.
    refreshLook();
}

} // namespace kelvora
