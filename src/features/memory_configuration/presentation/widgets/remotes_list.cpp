/*
 * Lists remotes grouped by type name, with the last given first within each type. Outside
 * selection mode a tap reaches m_onTap with the row's index in the caller's list; in selection
 * mode a tap ticks or unticks the row and reports the ticked set. setRemotes stores m_positions,
 * which maps each shown row back to its caller index, and gives the view the reordered list. The
 * card builder reads m_selectionMode and m_selected when it builds each card, so toggle and
 * setSelectionMode call refreshAll to draw the rows anew.
 */
#include "features/memory_configuration/presentation/widgets/remotes_list.h"

#include <algorithm>

#include <QVBoxLayout>

#include "core/enums/enum_text.h"
#include "core/presentation/widgets/custom_checkbox_field.h"
#include "features/memory_configuration/presentation/widgets/remote_card.h"
#include "features/memory_configuration/presentation/widgets/remote_list_view.h"

namespace kelvora {

RemotesList::RemotesList(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("remotesList"));
    m_view = new RemoteListView(
        [this](const Remote &remote) -> QWidget * {
            WidgetFactory leading;
            if (m_selectionMode) {
                // Ticked means an equal Remote is in m_selected.
                const bool ticked = m_selected.contains(remote);
                leading = [ticked](QWidget *parent) -> QWidget * {
                    auto *box = new CheckBoxView(parent);
                    box->setObjectName(QStringLiteral("remoteCheckBox"));
                    box->setChecked(ticked);
                    return box;
                };
            }
            // The view takes the tap; the card only needs to know it has one.
            std::function<void()> tap;
            // In selection mode, or when an on-tap callback exists, the card gets a no-op tap so
            // it is built as tappable; the click itself arrives through remoteClicked.
            if (m_selectionMode || m_onTap)
                tap = [] {};
            return new RemoteCard(remote.name, tap, remote.type == RemoteType::virtual_, m_selectionMode, leading);
        },
        12, this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_view);
    connect(m_view, &RemoteListView::remoteClicked, this, &RemotesList::onClicked);
    updateKeys();
}

void RemotesList::updateKeys()
{
    // Rows activate only when a click does something, and Space activates only in selection mode.
    m_view->setRowsActive(m_selectionMode || m_onTap);
    m_view->setSpaceActivates(m_selectionMode);
}

QList<int> RemotesList::orderedPositions(const QList<Remote> &remotes)
{
    QList<int> positions;
    // The indices start reversed, then a stable sort by type name keeps that reversal within each
    // type. For [A(x), B(y), C(x)] the start is [2, 1, 0]; if name x sorts before y, the result is
    // [2, 0, 1], shown as C, A, B.
    for (qsizetype i = remotes.size() - 1; i >= 0; --i)
        positions.append(static_cast<int>(i));
    std::stable_sort(positions.begin(), positions.end(),
                     [&remotes](int a, int b) { return enumName(remotes.at(a).type) < enumName(remotes.at(b).type); });
    return positions;
}

QList<Remote> RemotesList::ordered(const QList<Remote> &remotes)
{
    QList<Remote> rows;
    for (const int position : orderedPositions(remotes))
        rows.append(remotes.at(position));
    return rows;
}

void RemotesList::setRemotes(const QList<Remote> &remotes)
{
    // m_positions must come from the same list as the shown rows, because onClicked maps a row
    // through it.
    m_positions = orderedPositions(remotes);
    m_view->setRemotes(ordered(remotes));
}

QList<Remote> RemotesList::shownRemotes() const
{
    return m_view->remoteModel()->remotes();
}

void RemotesList::setSelectionMode(bool on)
{
    if (m_selectionMode == on)
        return;
    m_selectionMode = on;
    // Leaving selection mode clears the ticks without calling m_onSelectionChanged.
    if (!on)
        m_selected.clear();
    updateKeys();
    m_view->remoteModel()->refreshAll();
}

void RemotesList::setFitToContents(bool fit)
{
    m_view->setFitToContents(fit);
    setSizePolicy(QSizePolicy::Expanding, fit ? QSizePolicy::Fixed : QSizePolicy::Expanding);
}

void RemotesList::toggle(const Remote &remote)
{
    // removeOne returns false when the remote is absent, so the first click adds it and a second
    // click removes it, matched by Remote equality.
    if (!m_selected.removeOne(remote))
        m_selected.append(remote);
    m_view->remoteModel()->refreshAll();
    if (m_onSelectionChanged)
        m_onSelectionChanged(m_selected);
}

void RemotesList::onClicked(const Remote &remote, int row)
{
    if (m_selectionMode)
        toggle(remote);
    else if (m_onTap && row < m_positions.size())
        m_onTap(remote, m_positions.at(row));
}

} // namespace kelvora
