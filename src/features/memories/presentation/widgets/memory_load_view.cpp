/*
 * Switches a stack between three pages for a memory being loaded. The constructor builds a page
 * with a centred spinner, a retry page with no message yet, and the given content, then starts on
 * the spinner. show() picks the page from the detail status and fills in the failure's message
 * only when it moves to the retry page.
 */
#include "features/memories/presentation/widgets/memory_load_view.h"

#include <QVBoxLayout>

#include "core/extensions/string_extensions.h"
#include "core/presentation/widgets/kit_painting.h"
#include "core/presentation/widgets/retry_error.h"
#include "core/presentation/widgets/spinner.h"
#include "core/utils/failure_message.h"

namespace kelvora {

MemoryLoadView::MemoryLoadView(QWidget *content, std::function<void()> onRetry, QWidget *parent)
    : QStackedWidget(parent), m_content(content)
{
    m_progress = new QWidget(this);
    m_progress->setObjectName(QStringLiteral("memoryLoading"));
    auto *centre = new QVBoxLayout(m_progress);
    centre->addStretch();
    centre->addWidget(new Spinner(36, 4, kit::argb(0xFFDD052B), m_progress), 0, Qt::AlignHCenter);
    centre->addStretch();
    addWidget(m_progress);
    // Starts with an empty message; show() sets it again each time a failure arrives.
    m_retry = new RetryError(QString(), std::move(onRetry), this);
    m_retry->setObjectName(QStringLiteral("memoryLoadError"));
    addWidget(m_retry);
    addWidget(m_content);
    setCurrentWidget(m_progress);
}

void MemoryLoadView::show(DetailStatus status, const FailurePtr &failure)
{
    switch (status) {
    case DetailStatus::initial:
    case DetailStatus::loading:
        setCurrentWidget(m_progress);
        break;
    case DetailStatus::failure:
        m_retry->setMessage(failureMessage(failure));
        setCurrentWidget(m_retry);
        break;
    case DetailStatus::success:
        setCurrentWidget(m_content);
        break;
    }
}

} // namespace kelvora
