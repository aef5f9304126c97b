/*
 * Stacks a hidden-by-default search indicator over a remote list view in one column, each row a
 * RemoteCard built from the remote's code. setState drives both parts at once: the indicator shows
 * only while adding or connecting, and the view gets the remotes in reverse order.
 */
#include "features/memory_configuration/presentation/widgets/found_remotes_list.h"

#include <QVBoxLayout>

#include "core/extensions/string_extensions.h"
#include "features/memory_configuration/presentation/widgets/remote_card.h"
#include "features/memory_configuration/presentation/widgets/remote_list_view.h"
#include "features/memory_configuration/presentation/widgets/search_remotes_indicator.h"

namespace kelvora {

namespace {
// The indicator's text key is this prefix followed by "connecting" or "searching".
const QString prefix =
    QStringLiteral("features.memory_configuration.presentation.widgets.remotes.found_remotes_list.search_indicator.");
}

FoundRemotesList::FoundRemotesList(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("foundRemotesList"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    m_indicator = new SearchRemotesIndicator(QString(), this);
    m_indicator->hide();
    column->addWidget(m_indicator);
    m_view =
        new RemoteListView([](const Remote &remote) -> QWidget * { return new RemoteCard(remote.code); }, 12, this);
    column->addWidget(m_view, 1);
}

void FoundRemotesList::setState(bool isAdding, bool isConnecting, const QList<Remote> &remotes)
{
    // The text below is set even while the indicator is hidden, so it already reads right when it
    // next appears.
    m_indicator->setVisible(isAdding || isConnecting);
    m_indicator->setText(
        kelvora::tr(prefix + (isConnecting ? QStringLiteral("connecting") : QStringLiteral("searching"))));
    // A reversed copy: given [A, B, C] the view gets [C, B, A]. RemoteListModel skips its reset
    // when the rows come out the same.
    m_view->setRemotes(QList<Remote>(remotes.crbegin(), remotes.crend()));
}

} // namespace kelvora
