#include "core/presentation/widgets/elided_label.h"

#include <QFontMetrics>

#include "core/presentation/widgets/kit_painting.h"

namespace kelvora {

ElidedLabel::ElidedLabel(const QString &text, int maxLines, QWidget *parent)
    : QLabel(parent), m_text(text), m_maxLines(maxLines)
{
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    setText(text);
}

void ElidedLabel::setFullText(const QString &text)
{
    m_text = text;
    setText(kit::elideLines(m_text, font(), qMax(1, width()), m_maxLines));
    updateGeometry();
}

int ElidedLabel::heightForWidth(int width) const
{
    const QString shown = kit::elideLines(m_text, font(), qMax(1, width), m_maxLines);
    const int lines = qMax(1, int(shown.count(QLatin1Char('\n'))) + 1);
    return lines * QFontMetrics(font()).height();
}

QSize ElidedLabel::sizeHint() const
{
    const QFontMetrics metrics(font());
    return {qMin(metrics.horizontalAdvance(m_text), 400), heightForWidth(width() > 0 ? width() : 400)};
}

QSize ElidedLabel::minimumSizeHint() const
{
    return {0, QFontMetrics(font()).height()};
}

void ElidedLabel::resizeEvent(QResizeEvent *event)
{
    QLabel::resizeEvent(event);
    const QString shown = kit::elideLines(m_text, font(), qMax(1, width()), m_maxLines);
    if (shown != text())
        setText(shown);
}

} // namespace kelvora
