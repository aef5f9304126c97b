#pragma once

#include <QPointer>
#include <QWidget>

class QStackedWidget;

namespace kelvora {

class AppRouter;

enum class ModalStyle { sheet, dialog };

// The router's widget: the screen stack, and above it a layer for modal
// sheets and dialogs that dims and blocks the screens while one is open.
class RouterView final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RouterView)
public:
    explicit RouterView(AppRouter *router, QWidget *parent = nullptr);

    AppRouter *router() const { return m_router; }

    void setAnimated(bool animated) { m_animated = animated; }
    void addPage(QWidget *page);
    void revealPage(QWidget *page);
    void removePage(QWidget *page);
    QWidget *currentPage() const;

    void addModal(QWidget *content, ModalStyle style, bool dismissible);
    void removeModal(QWidget *content);
    QWidget *topModal() const;

signals:
    // The user tapped outside the top modal or pressed Escape.
    void modalDismissRequested(QWidget *content);

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    struct Modal {
        QPointer<QWidget> content;
        ModalStyle style;
        bool dismissible;
    };

    void slideIn(QWidget *page, bool fromRight);
    void layoutModals();

    QPointer<AppRouter> m_router;
    QStackedWidget *m_pages;
    QWidget *m_scrim;
    QList<Modal> m_modals;
    bool m_animated = true;
};

} // namespace kelvora
