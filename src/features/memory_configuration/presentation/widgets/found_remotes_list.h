#pragma once

#include <QWidget>

#include "models/entities/remote.h"

namespace kelvora {

class RemoteListView;
class SearchRemotesIndicator;

// The remotes found so far, the last found first, under an indicator while
// the board connects or listens.
class FoundRemotesList final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FoundRemotesList)
public:
    explicit FoundRemotesList(QWidget *parent = nullptr);

    void setState(bool isAdding, bool isConnecting, const QList<Remote> &remotes);

    SearchRemotesIndicator *indicator() const { return m_indicator; }
    RemoteListView *view() const { return m_view; }

private:
    SearchRemotesIndicator *m_indicator;
    RemoteListView *m_view;
};

} // namespace kelvora
