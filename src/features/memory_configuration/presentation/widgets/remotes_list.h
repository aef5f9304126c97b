#pragma once

#include <functional>

#include <QWidget>

#include "models/entities/remote.h"

namespace kelvora {

class RemoteListView;

// The remotes of a memory: physical before virtual, the last given first
// within each kind. In selection mode every row has a check box and a tap
// toggles it; otherwise a tap opens the remote when the list has onTap, which
// is told the remote's position in the list it was given.
class RemotesList final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RemotesList)
public:
    using SelectionChanged = std::function<void(const QList<Remote> &selected)>;
    using Tap = std::function<void(const Remote &remote, int position)>;

    explicit RemotesList(QWidget *parent = nullptr);

    void setRemotes(const QList<Remote> &remotes);
    // Leaving selection mode forgets the selection.
    void setSelectionMode(bool on);
    void setOnSelectionChanged(SelectionChanged callback) { m_onSelectionChanged = std::move(callback); }
    void setOnTap(Tap callback)
    {
        m_onTap = std::move(callback);
        updateKeys();
    }
    // As high as its rows, for a screen that scrolls as a whole.
    void setFitToContents(bool fit);

    bool selectionMode() const { return m_selectionMode; }
    // In the order they were ticked.
    QList<Remote> selectedRemotes() const { return m_selected; }
    // The rows as shown.
    QList<Remote> shownRemotes() const;
    RemoteListView *view() const { return m_view; }

    // The order the list shows the given remotes in.
    static QList<Remote> ordered(const QList<Remote> &remotes);
    // The same order, as positions in the given list.
    static QList<int> orderedPositions(const QList<Remote> &remotes);

private:
    void updateKeys();
    void toggle(const Remote &remote);
    void onClicked(const Remote &remote, int row);

    RemoteListView *m_view;
    QList<Remote> m_selected;
    QList<int> m_positions; // of the shown rows, in the given list
    bool m_selectionMode = false;
    SelectionChanged m_onSelectionChanged;
    Tap m_onTap;
};

} // namespace kelvora
