/*
 * Lays out the connection page's body as a spinner above a centred heading in one column. The
 * heading is filled from translations under one prefix, with the board's name put into the
 * subtitle; retranslate runs at construction and again on each language change.
 */
#include "features/control_boards_connection/presentation/widgets/connection_body.h"

#include <QVBoxLayout>

#include "core/extensions/string_extensions.h"
#include "core/presentation/widgets/base_heading.h"
#include "features/control_boards_connection/presentation/widgets/connection_gif.h"

namespace kelvora {

namespace {
const QString prefix = QStringLiteral("features.control_boards_connection.presentation.widgets.connection_body.");
} // namespace

ConnectionBody::ConnectionBody(const QString &deviceName, QWidget *parent)
    : QWidget(parent), m_deviceName(deviceName), m_gif(new ConnectionGif(120, this)),
      m_titles(new BaseHeading(QString(), QString(), nullptr, Qt::AlignHCenter, this))
{
    setObjectName(QStringLiteral("connectionBody"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(32);
    // Stretch 1 above and 2 below put the content a third of the way down the free space.
    column->addStretch(1);
    column->addWidget(m_gif, 0, Qt::AlignHCenter);
    column->addWidget(m_titles);
    column->addStretch(2);
    retranslate();
}

void ConnectionBody::retranslate()
{
    m_titles->setTitle(kelvora::tr(prefix + QStringLiteral("title")));
    // The device name fills the subtitle's "name" placeholder.
    m_titles->setSubtitle(kelvora::tr(prefix + QStringLiteral("subtitle"), {{QStringLiteral("name"), m_deviceName}}));
}

} // namespace kelvora
