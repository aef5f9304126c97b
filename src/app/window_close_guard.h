#pragma once

#include <memory>

#include <QCoroTask>
#include <QObject>
#include <QPointer>

class QWidget;

namespace kelvora {

class AppRouter;
class ConfirmDialog;
class DeviceWriteJournal;

// Answers the window's close as the back button answers a screen's: while a
// device write runs the user chooses to wait for it or to leave anyway (the
// write then stays recorded for the next start), and an unsaved edit on any
// screen of the stack asks as the forms' back does. A close asked during a
// write and not left anyway is carried out when the writes end, whatever
// became of the question.
// Watches the root view, which the host asks before its window closes.
class WindowCloseGuard final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(WindowCloseGuard)
public:
    WindowCloseGuard(QWidget *root, AppRouter *router, std::shared_ptr<DeviceWriteJournal> writes);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool hasUnsavedWork() const;
    bool isWriting() const;
    static QCoro::Task<> askAboutWrite(QPointer<WindowCloseGuard> self);
    static QCoro::Task<> askAboutChanges(QPointer<WindowCloseGuard> self);
    void writesChanged();
    // Asks the window again, as the user did: an unsaved edit still asks.
    void closeAgain();
    void closeWindow();

    QPointer<QWidget> m_root;
    QPointer<AppRouter> m_router;
    std::shared_ptr<DeviceWriteJournal> m_writes;
    QPointer<ConfirmDialog> m_writeQuestion;
    bool m_asking = false;
    bool m_letThrough = false;
    bool m_closeAfterWrites = false;
};

} // namespace kelvora
