/*
 * Shows a square spinner of the given size in the light theme's primary colour, centred in a
 * column without margins.
 */
#include "features/control_boards_connection/presentation/widgets/connection_gif.h"

#include <QVBoxLayout>

#include "core/presentation/widgets/spinner.h"
#include "core/theme/app_theme.h"

namespace kelvora {

ConnectionGif::ConnectionGif(int size, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("connectionGif"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    // The second argument scales with size: 10 for the default 120.
    auto *spinner = new Spinner(size, size / 12.0, AppTheme::light().primary, this);
    spinner->setFixedSize(size, size);
    column->addWidget(spinner, 0, Qt::AlignCenter);
}

} // namespace kelvora
