/*
 * Builds a caption over a value in a column with no margins or spacing. The caption is a plain
 * wrapped QLabel styled once here, and the value an ElidedLabel whose full text the setter and
 * getter write and read.
 */
#include "core/presentation/widgets/labeled_text.h"

#include <QLabel>
#include <QVBoxLayout>

#include "core/presentation/widgets/elided_label.h"
#include "core/theme/text_styles.h"

namespace kelvora {

LabeledText::LabeledText(const QString &label, const QString &value, QWidget *parent) : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *caption = new QLabel(label, this);
    caption->setObjectName(QStringLiteral("caption"));
    caption->setFont(TextStyles::bodyHeavy.font());
    // The grey goes through a style sheet rather than a palette, so the application's style sheet
    // does not override it.
    caption->setStyleSheet(QStringLiteral("color: #91979D;"));
    caption->setWordWrap(true);
    layout->addWidget(caption);
    // The lines of any name or address; only a value longer still is cut short.
    m_value = new ElidedLabel(value, 12, this);
    m_value->setObjectName(QStringLiteral("value"));
    m_value->setFont(TextStyles::bodyLight.font());
    m_value->setWordWrap(true);
    // Mouse selection only: the value can be copied but is not editable and takes no keyboard
    // focus for selection.
    m_value->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(m_value);
}

void LabeledText::setValue(const QString &value)
{
    // Writes and reads go through setFullText and fullText, never QLabel's own text.
    m_value->setFullText(value);
}

QString LabeledText::value() const
{
    return m_value->fullText();
}

} // namespace kelvora
