/*
 * Lays out a bordered card of label and value rows. Each SummaryRowView places its two labels by
 * hand. valueWidth gives the value its one-line width, capped at 70 percent of the row, and the
 * label takes what is left after the gap. heightForWidth and resizeEvent both use this split, so
 * the height a layout asks for matches the geometry that gets set. SummaryCard stacks the rows in
 * a padded column, using a row's own factory widget when it has one, and paints a rounded outline.
 */
#include "core/presentation/widgets/summary_card.h"

#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include "core/presentation/widgets/kit_painting.h"
#include "core/theme/text_styles.h"

namespace kelvora {

namespace {
constexpr int gap = 12;
} // namespace

SummaryRowView::SummaryRowView(const QString &label, const QString &value, QWidget *parent) : QWidget(parent)
{
    m_label = new QLabel(label, this);
    m_label->setObjectName(QStringLiteral("summaryLabel"));
    m_label->setFont(TextStyles::bodyHeavy.font());
    m_label->setWordWrap(true);
    m_value = new QLabel(value, this);
    m_value->setObjectName(QStringLiteral("summaryValue"));
    m_value->setFont(TextStyles::bodyLight.font());
    m_value->setWordWrap(true);
    m_value->setAlignment(Qt::AlignRight | Qt::AlignTop);
    m_value->setTextInteractionFlags(Qt::TextSelectableByMouse);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

int SummaryRowView::valueWidth(int width) const
{
    // Natural width is the one-line text width plus one pixel. At row width 300 the cap is 210, so
    // a 250-pixel value gets 210 and wraps, while a 100-pixel value gets 101.
    const int natural = QFontMetrics(m_value->font()).horizontalAdvance(m_value->text()) + 1;
    return qMin(natural, int(width * 0.7));
}

int SummaryRowView::heightForWidth(int width) const
{
    const int value = valueWidth(width);
    // The label keeps at least one pixel even when the value and gap fill the row; for example,
    // width 300 and value 101 leave 187 for the label.
    const int label = qMax(1, width - value - gap);
    // An empty value adds no height, so the row is as tall as its label; otherwise the taller of
    // the two wrapped texts decides the height.
    return qMax(m_label->heightForWidth(label), m_value->text().isEmpty() ? 0 : m_value->heightForWidth(value));
}

QSize SummaryRowView::sizeHint() const
{
    // Before the first resize the width is 0, so a default of 320 gives a usable height.
    const int width = this->width() > 0 ? this->width() : 320;
    return {width, heightForWidth(width)};
}

void SummaryRowView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const int value = valueWidth(width());
    const int label = qMax(1, width() - value - gap);
    m_label->setGeometry(0, 0, label, m_label->heightForWidth(label));
    // The value is pinned to the row's right edge, and its height is at least 1 so an empty value
    // still gets a valid geometry.
    m_value->setGeometry(width() - value, 0, value, qMax(1, m_value->heightForWidth(value)));
}

SummaryCard::SummaryCard(const QList<SummaryRow> &rows, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("summaryCard"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(8);
    for (const SummaryRow &row : rows) {
        // A row with a factory ignores its label and value, and a factory that returns null adds
        // nothing.
        if (row.child) {
            if (QWidget *child = row.child(this))
                column->addWidget(child);
            continue;
        }
        column->addWidget(new SummaryRowView(row.label.value_or(QString()), row.value.value_or(QString()), this));
    }
}

void SummaryCard::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(kit::argb(0xFFE0E4E8), 1));
    painter.setBrush(Qt::NoBrush);
    // The half-pixel inset puts the 1-pixel pen on whole pixels inside the widget, so the edge of
    // the rect does not cut it.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 16, 16);
}

} // namespace kelvora
