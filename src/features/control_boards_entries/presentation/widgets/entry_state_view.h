#pragma once

#include <functional>

#include <QStackedWidget>

#include "core/presentation/bloc/detail/detail_state.h"
#include "models/entities/control_board_entry.h"

namespace kelvora {

class RetryError;

// The body of the entry's detail and edit screens: a centred spinner while
// the entry loads, its failure with a retry button, else the content.
class EntryStateView final : public QStackedWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(EntryStateView)
public:
    EntryStateView(QWidget *content, std::function<void()> onRetry, QWidget *parent = nullptr);

    void render(const DetailState<ControlBoardEntry> &state);
    RetryError *retryError() const { return m_error; }
    QWidget *content() const { return m_content; }

private:
    QWidget *m_progress;
    RetryError *m_error;
    QWidget *m_content;
};

} // namespace kelvora
