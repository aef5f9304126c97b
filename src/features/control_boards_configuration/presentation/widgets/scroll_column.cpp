/*
 * Wraps a margin-free column with 16 between items in a frameless scroll area that scrolls only
 * vertically and resizes its content to its own width.
 */
#include "features/control_boards_configuration/presentation/widgets/scroll_column.h"

#include <QVBoxLayout>

namespace kelvora {

ScrollColumn::ScrollColumn(QWidget *parent) : QScrollArea(parent)
{
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFocusPolicy(Qt::NoFocus);
    auto *column = new QWidget;
    auto *layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(16);
    // The trailing stretch keeps the content at the top; addContent inserts just before it, at
    // count - 1.
    layout->addStretch(1);
    setWidget(column);
}

void ScrollColumn::addContent(QWidget *content)
{
    static_cast<QVBoxLayout *>(widget()->layout())->insertWidget(widget()->layout()->count() - 1, content);
}

} // namespace kelvora
