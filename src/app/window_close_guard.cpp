#include "app/window_close_guard.h"

#include <QCloseEvent>
#include <QWidget>

#include "core/extensions/string_extensions.h"
#include "core/presentation/base/unsaved_work.h"
#include "core/presentation/widgets/confirm_dialog.h"
#include "core/routing/app_router.h"
#include "core/utils/async.h"
#include "services/device_write_journal.h"

namespace kelvora {

QString deviceWriteText(const DeviceWrite &write)
{
    static const QString keys[] = {QStringLiteral("miscellaneous.device_writes.memory"),
                                   QStringLiteral("miscellaneous.device_writes.board"),
                                   QStringLiteral("miscellaneous.device_writes.firmware")};
    return kelvora::tr(keys[static_cast<int>(write.kind)],
                       {{QStringLiteral("name"), write.name}, {QStringLiteral("device"), write.deviceId}});
}

WindowCloseGuard::WindowCloseGuard(QWidget *root, AppRouter *router, std::shared_ptr<DeviceWriteJournal> writes)
    : QObject(root), m_root(root), m_router(router), m_writes(std::move(writes))
{
    root->installEventFilter(this);
}

bool WindowCloseGuard::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_root || event->type() != QEvent::Close || m_letThrough)
        return false;
    const bool writing = m_writes && m_writes->isWriting();
    if (!writing && !hasUnsavedWork())
        return false;
    // Refused for now; the answer closes the window again.
    event->ignore();
    if (!m_asking)
        runDetached(ask(this));
    return true;
}

bool WindowCloseGuard::hasUnsavedWork() const
{
    const auto *screen = m_router ? dynamic_cast<const UnsavedWork *>(m_router->currentScreen()) : nullptr;
    return screen && screen->hasUnsavedWork();
}

QCoro::Task<> WindowCloseGuard::ask(QPointer<WindowCloseGuard> self)
{
    QWidget *context = self->m_router ? self->m_router->view() : nullptr;
    if (!context) {
        self->closeWindow();
        co_return;
    }
    self->m_asking = true;
    std::optional<bool> leave;
    if (self->m_writes && self->m_writes->isWriting()) {
        QCoro::Task<std::optional<bool>> asking = ConfirmDialog::show(
            context, QStringLiteral("miscellaneous.dialogs.device_write.leaving.title"),
            QStringLiteral("miscellaneous.dialogs.device_write.leaving.subtitle"),
            QStringLiteral("miscellaneous.buttons.leave_anyway"), QStringLiteral("miscellaneous.buttons.wait"), false,
            {{QStringLiteral("what"), deviceWriteText(self->m_writes->running().constFirst())}});
        leave = co_await std::move(asking);
        if (self && leave == true && self->m_writes->isWriting())
            self->m_writes->leaveWhileWriting();
    } else {
        leave = co_await ConfirmDialog::show(context, QStringLiteral("miscellaneous.dialogs.confirm.title"),
                                             QStringLiteral("miscellaneous.dialogs.confirm.subtitle.unsaved_changes"),
                                             QStringLiteral("miscellaneous.buttons.confirm"),
                                             QStringLiteral("miscellaneous.buttons.back"));
    }
    if (!self)
        co_return;
    self->m_asking = false;
    if (leave == true)
        self->closeWindow();
}

void WindowCloseGuard::closeWindow()
{
    if (!m_root)
        return;
    m_letThrough = true;
    m_root->window()->close();
}

} // namespace kelvora
