#include "app/window_close_guard.h"

#include <algorithm>

#include <QCloseEvent>
#include <QTimer>
#include <QWidget>

#include "core/extensions/string_extensions.h"
#include "core/presentation/base/unsaved_work.h"
#include "core/presentation/widgets/confirm_dialog.h"
#include "core/routing/app_router.h"
#include "core/utils/async.h"
#include "services/device_write_journal.h"

namespace kelvora {

WindowCloseGuard::WindowCloseGuard(QWidget *root, AppRouter *router, std::shared_ptr<DeviceWriteJournal> writes)
    : QObject(root), m_root(root), m_router(router), m_writes(std::move(writes))
{
    root->installEventFilter(this);
    if (m_writes)
        connect(m_writes.get(), &DeviceWriteJournal::runningChanged, this, &WindowCloseGuard::writesChanged);
}

bool WindowCloseGuard::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_root || event->type() != QEvent::Close || m_letThrough)
        return false;
    const bool writing = isWriting();
    if (!writing && !hasUnsavedWork())
        return false;
    // Refused for now; the answer, or the end of the writes, closes the window again.
    event->ignore();
    if (writing)
        m_closeAfterWrites = true;
    if (!m_asking)
        runDetached(writing ? askAboutWrite(this) : askAboutChanges(this));
    return true;
}

bool WindowCloseGuard::hasUnsavedWork() const
{
    // A screen under the one shown holds its work too: a flow's changes stay
    // unwritten while a picker opened from it is on top.
    const QList<QWidget *> screens = m_router ? m_router->stackScreens() : QList<QWidget *>();
    return std::any_of(screens.cbegin(), screens.cend(), [](const QWidget *screen) {
        const auto *work = dynamic_cast<const UnsavedWork *>(screen);
        return work && work->hasUnsavedWork();
    });
}

bool WindowCloseGuard::isWriting() const
{
    return m_writes && m_writes->isWriting();
}

QCoro::Task<> WindowCloseGuard::askAboutWrite(QPointer<WindowCloseGuard> self)
{
    QWidget *context = self->m_router ? self->m_router->view() : nullptr;
    if (!context) {
        self->m_closeAfterWrites = false;
        self->closeWindow();
        co_return;
    }
    self->m_asking = true;
    auto *question = new ConfirmDialog(QStringLiteral("miscellaneous.dialogs.device_write.leaving.title"),
                                       QStringLiteral("miscellaneous.dialogs.device_write.leaving.subtitle"),
                                       QStringLiteral("miscellaneous.buttons.leave_anyway"),
                                       QStringLiteral("miscellaneous.buttons.wait"));
    question->setContentArgs({{QStringLiteral("what"), deviceWriteText(self->m_writes->running().constFirst())}});
    self->m_writeQuestion = question;
    const std::optional<bool> leave = co_await ConfirmDialog::open(context, question);
    if (!self)
        co_return;
    self->m_asking = false;
    self->m_writeQuestion = nullptr;
    if (leave == true && self->isWriting()) {
        self->m_closeAfterWrites = false;
        self->m_writes->leaveWhileWriting();
        self->closeWindow();
    } else if (!self->isWriting()) {
        // Ended while the question was open (a screen moving on may have taken it away).
        self->closeAgain();
    }
    // Otherwise it waits: the end of the writes closes the window.
}

QCoro::Task<> WindowCloseGuard::askAboutChanges(QPointer<WindowCloseGuard> self)
{
    QWidget *context = self->m_router ? self->m_router->view() : nullptr;
    if (!context) {
        self->closeWindow();
        co_return;
    }
    self->m_asking = true;
    const bool leave = co_await ConfirmDialog::askToDropChanges(context);
    if (!self)
        co_return;
    self->m_asking = false;
    if (leave)
        self->closeWindow();
}

void WindowCloseGuard::writesChanged()
{
    if (!m_closeAfterWrites || isWriting())
        return;
    if (m_writeQuestion) {
        // Nothing left to wait for: the question goes, and its asker closes the window.
        if (AppRouter *router = AppRouter::of(m_writeQuestion))
            router->closeModal(m_writeQuestion);
        return;
    }
    closeAgain();
}

void WindowCloseGuard::closeAgain()
{
    m_closeAfterWrites = false;
    // After the write's own end has run its course.
    QTimer::singleShot(0, this, [this] {
        if (!m_root || m_asking)
            return;
        if (isWriting())
            m_closeAfterWrites = true;
        else
            m_root->window()->close();
    });
}

void WindowCloseGuard::closeWindow()
{
    if (!m_root)
        return;
    m_letThrough = true;
    m_root->window()->close();
}

} // namespace kelvora
