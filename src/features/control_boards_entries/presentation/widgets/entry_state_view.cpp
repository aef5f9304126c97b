/*
 * Builds a stack of three pages, a centred spinner, a retry error and the caller's content, and
 * shows one of them for each detail status. The error page starts with no message; render writes
 * the message from the state's exception each time it shows a failure.
 */
#include "features/control_boards_entries/presentation/widgets/entry_state_view.h"

#include <QHBoxLayout>

#include "core/extensions/string_extensions.h"
#include "core/presentation/widgets/kit_painting.h"
#include "core/presentation/widgets/retry_error.h"
#include "core/presentation/widgets/spinner.h"
#include "core/utils/failure_message.h"

namespace kelvora {

// The content widget becomes the third page of the stack. render picks pages by widget, not by
// index, so the order in which they are added only matters for which page shows first.
EntryStateView::EntryStateView(QWidget *content, std::function<void()> onRetry, QWidget *parent)
    : QStackedWidget(parent), m_progress(new QWidget), m_error(new RetryError({}, std::move(onRetry))),
      m_content(content)
{
    m_progress->setObjectName(QStringLiteral("entryProgress"));
    auto *centre = new QHBoxLayout(m_progress);
    centre->addStretch();
    centre->addWidget(new Spinner(36, 4, kit::argb(0xFFDD052B), m_progress), 0, Qt::AlignVCenter);
    centre->addStretch();
    m_error->setObjectName(QStringLiteral("entryError"));
    addWidget(m_progress);
    addWidget(m_error);
    addWidget(m_content);
}

void EntryStateView::render(const DetailState<ControlBoardEntry> &state)
{
    // Initial and loading both show the spinner, so the content appears only after a success.
    switch (state.status) {
    case DetailStatus::initial:
    case DetailStatus::loading:
        setCurrentWidget(m_progress);
        break;
    case DetailStatus::failure:
        m_error->setMessage(failureMessage(state.exception));
        setCurrentWidget(m_error);
        break;
    case DetailStatus::success:
        setCurrentWidget(m_content);
        break;
    }
}

} // namespace kelvora
