#include "core/presentation/base/base_primary_screen.h"

#include <QVBoxLayout>

#include "core/presentation/widgets/base_primary_app_bar.h"

namespace kelvora {

BasePrimaryScreen::BasePrimaryScreen(BasePrimaryAppBar *appBar, QWidget *body, QMargins insets, QWidget *parent)
    : BaseScreen(parent), m_appBar(appBar), m_body(body)
{
    auto *frame = new QVBoxLayout(this);
    frame->setContentsMargins(0, 0, 0, 0);
    frame->setSpacing(0);
    appBar->setParent(this);
    frame->addWidget(appBar);
    auto *column = new QVBoxLayout;
    column->setContentsMargins(insets);
    column->setSpacing(16);
    body->setParent(this);
    column->addWidget(body, 1);
    frame->addLayout(column, 1);
}

} // namespace kelvora
