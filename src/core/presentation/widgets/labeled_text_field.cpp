/*
 * Puts an input widget under a wrapped caption in a margin-free column, reparenting the child here
 * and making it the caption's buddy, so the caption's mnemonic focuses the child.
 */
#include "core/presentation/widgets/labeled_text_field.h"

#include <QLabel>
#include <QVBoxLayout>

#include "core/presentation/widgets/kit_painting.h"
#include "core/theme/text_styles.h"

namespace kelvora {

LabeledField::LabeledField(const QString &label, QWidget *child, QWidget *parent, int spacing)
    : QWidget(parent), m_child(child)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    m_caption = new QLabel(label, this);
    m_caption->setObjectName(QStringLiteral("caption"));
    m_caption->setWordWrap(true);
    // Goes through setLabelStyle so the default and any later style set the font, style sheet and
    // palette the same way.
    setLabelStyle(TextStyles::bodyHeavy.font(), QColor::fromRgba(0xFF91979D));
    layout->addWidget(m_caption);
    child->setParent(this);
    layout->addWidget(child);
    m_caption->setBuddy(child);
}

void LabeledField::setLabelStyle(const QFont &font, const QColor &color)
{
    m_caption->setFont(font);
    kit::setTextColor(m_caption, color);
}

int LabeledField::spacing() const
{
    // Read back from the layout, so it is the constructor's spacing (4 by default).
    return layout()->spacing();
}

} // namespace kelvora
