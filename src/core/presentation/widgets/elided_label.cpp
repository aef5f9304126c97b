#include "core/presentation/widgets/elided_label.h"

#include <QFontMetrics>
#include <QPainter>

#include "core/presentation/widgets/kit_painting.h"

namespace kelvora {

ElidedLabel::ElidedLabel(const QString &text, int maxLines, QWidget *parent)
    : QLabel(parent), m_text(text), m_maxLines(maxLines)
{
    // Preferred, not Ignored: an ignored width makes layouts size the lines for no width at all.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    setText(text);
}

void ElidedLabel::setFullText(const QString &text)
{
    m_text = text;
    setText(kit::elideLines(m_text, font(), qMax(1, width()), m_maxLines));
    updateGeometry();
}

void ElidedLabel::setLineHeight(qreal factor)
{
    m_lineHeight = factor;
    updateGeometry();
    update();
}

int ElidedLabel::lineSpacing() const
{
    const QFontMetrics metrics(font());
    return m_lineHeight > 0 ? qRound(m_lineHeight * QFontInfo(font()).pixelSize()) : metrics.height();
}

int ElidedLabel::heightForWidth(int width) const
{
    const QString shown = kit::elideLines(m_text, font(), qMax(1, width), m_maxLines);
    const int lines = qMax(1, int(shown.count(QLatin1Char('\n'))) + 1);
    const QFontMetrics metrics(font());
    // The last line keeps the font's full height, so no descender is cut.
    return (lines - 1) * lineSpacing() + metrics.height();
}

QSize ElidedLabel::sizeHint() const
{
    const QFontMetrics metrics(font());
    return {qMin(metrics.horizontalAdvance(m_text), 400), heightForWidth(width() > 0 ? width() : 400)};
}

QSize ElidedLabel::minimumSizeHint() const
{
    // As high as its lines at the current width: a scroll area's content
    // shrunk to its minimum must not squeeze the lines onto each other.
    return {0, heightForWidth(width() > 0 ? width() : 400)};
}

void ElidedLabel::resizeEvent(QResizeEvent *event)
{
    QLabel::resizeEvent(event);
    const QString shown = kit::elideLines(m_text, font(), qMax(1, width()), m_maxLines);
    if (shown != text())
        setText(shown);
    // The height the lines need follows the width, even when the text does not change.
    const int lines = int(shown.count(QLatin1Char('\n'))) + 1;
    if (lines != m_shownLines) {
        m_shownLines = lines;
        updateGeometry();
    }
}

void ElidedLabel::paintEvent(QPaintEvent *event)
{
    if (m_lineHeight <= 0) {
        QLabel::paintEvent(event);
        return;
    }
    QPainter painter(this);
    painter.setFont(font());
    painter.setPen(palette().color(foregroundRole()));
    const QFontMetrics metrics(font());
    const QStringList lines = text().split(QLatin1Char('\n'));
    const int block = (int(lines.size()) - 1) * lineSpacing() + metrics.height();
    int top = (alignment() & Qt::AlignTop) ? 0 : (height() - block) / 2;
    for (const QString &line : lines) {
        painter.drawText(QRect(0, top, width(), metrics.height()),
                         int(alignment() & Qt::AlignHorizontal_Mask) | Qt::AlignVCenter, line);
        top += lineSpacing();
    }
}

} // namespace kelvora
