/*
 * Builds the listening indicator: a row holding a spinner and a word-wrapping label, both in the
 * same grey, inside a dashed rounded border that paintEvent draws. setText and text read and write
 * only the label, and the border is drawn again from the widget's rect on every paint.
 */
#include "features/memory_configuration/presentation/widgets/search_remotes_indicator.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>

#include "core/presentation/widgets/kit_painting.h"
#include "core/presentation/widgets/spinner.h"
#include "core/theme/text_styles.h"

namespace kelvora {

namespace {
const QColor grey = kit::argb(0xFF8A949E);
}

SearchRemotesIndicator::SearchRemotesIndicator(const QString &text, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("searchRemotesIndicator"));
    // It expands across the width but keeps a fixed height, so it fills its row and keeps the
    // height its layout asks for.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(16, 12, 16, 12);
    row->setSpacing(12);
    auto *spinner = new Spinner(16, 2, grey, this);
    spinner->setObjectName(QStringLiteral("searchSpinner"));
    row->addWidget(spinner, 0, Qt::AlignVCenter);
    m_text = new QLabel(text, this);
    m_text->setObjectName(QStringLiteral("searchText"));
    m_text->setFont(TextStyles::bodyLight.font());
    // With wrapping on, long text makes the label taller instead of wider.
    m_text->setWordWrap(true);
    kit::setTextColor(m_text, grey);
    // Stretch 1 gives all spare width to the label, so the spinner keeps its own size at the left.
    row->addWidget(m_text, 1);
}

void SearchRemotesIndicator::setText(const QString &text)
{
    m_text->setText(text);
}

QString SearchRemotesIndicator::text() const
{
    return m_text->text();
}

void SearchRemotesIndicator::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPen pen(kit::argb(0xFFC2C9D1), 1);
    // The dash lengths are in pen widths, so with width 1 this draws 6 pixels on and 4 off.
    pen.setDashPattern({6, 4});
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    // The half-pixel inset puts the 1-pixel stroke on pixel centres inside the rect, so
    // antialiasing neither clips nor blurs half of it at the edges.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
}

} // namespace kelvora
