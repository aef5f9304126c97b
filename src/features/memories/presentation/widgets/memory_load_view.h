#pragma once

#include <functional>

#include <QStackedWidget>

#include "core/presentation/bloc/detail/detail_state.h"

namespace kelvora {

class RetryError;

// The body of a screen that loads one memory: a centred spinner while it
// loads, the failure's translated message with a retry when it failed, and
// the content once it is there.
class MemoryLoadView final : public QStackedWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MemoryLoadView)
public:
    MemoryLoadView(QWidget *content, std::function<void()> onRetry, QWidget *parent = nullptr);

    void show(DetailStatus status, const FailurePtr &failure);
    using QStackedWidget::show;
    RetryError *retry() const { return m_retry; }
    QWidget *content() const { return m_content; }

private:
    QWidget *m_progress;
    RetryError *m_retry;
    QWidget *m_content;
};

} // namespace kelvora
