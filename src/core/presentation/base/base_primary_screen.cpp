/*
 * Frames the primary bar with the caller's insets and a spacing of 16, then gives the body all
 * spare height through a stretch of 1.
 */
#include "core/presentation/base/base_primary_screen.h"

#include <QVBoxLayout>

#include "core/presentation/widgets/base_primary_app_bar.h"

namespace kelvora {

BasePrimaryScreen::BasePrimaryScreen(BasePrimaryAppBar *appBar, QWidget *body, QMargins insets, QWidget *parent)
    : BaseScreen(parent), m_appBar(appBar), m_body(body)
{
    QVBoxLayout *column = frame(appBar, insets, 16);
    body->setParent(this);
    column->addWidget(body, 1);
}

} // namespace kelvora
