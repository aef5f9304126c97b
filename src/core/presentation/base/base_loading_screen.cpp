/*
 * Lays out a loading screen inside insets of 16: two stretches centre the heading and the content
 * vertically, and the content is also centred horizontally; the column's spacing is 0, so the 64
 * added here is the only gap.
 */
#include "core/presentation/base/base_loading_screen.h"

#include <QVBoxLayout>

#include "core/presentation/widgets/base_heading.h"
#include "core/presentation/widgets/base_secondary_app_bar.h"

namespace kelvora {

BaseLoadingScreen::BaseLoadingScreen(BaseSecondaryAppBar *appBar, BaseHeading *heading, QWidget *content,
                                     QWidget *parent)
    : BaseScreen(parent), m_appBar(appBar), m_content(content)
{
    QVBoxLayout *column = frame(appBar, QMargins(16, 16, 16, 16), 0);
    column->addStretch();
    // Heading and content are reparented to the screen, which then owns them.
    heading->setParent(this);
    column->addWidget(heading);
    column->addSpacing(64);
    content->setParent(this);
    column->addWidget(content, 0, Qt::AlignHCenter);
    column->addStretch();
}

} // namespace kelvora
