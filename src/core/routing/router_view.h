#pragma once

#include <QPointer>
#include <QWidget>

namespace kelvora {

class AppRouter;

// sheet: from the bottom, as high as its content (at most nine tenths of the
// window); fullHeightSheet: the whole window; dialog: centred.
enum class ModalStyle { sheet, fullHeightSheet, dialog };

// The router's widget: one stack of layers, screens and modal sheets or
// dialogs in the order they were opened, so that a screen can open above a
// sheet. The topmost screen and the modals above it show; a modal dims what
// lies under it and blocks it; everything under the topmost screen is hidden.
// Keyboard focus stays in the top layer.
class RouterView final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RouterView)
public:
    explicit RouterView(AppRouter *router, QWidget *parent = nullptr);

    AppRouter *router() const { return m_router; }

    void setAnimated(bool animated) { m_animated = animated; }
    void addPage(QWidget *page);
    void removePage(QWidget *page);
    // Puts a screen under the layer of `before` (a screen or a modal's content), hidden.
    void insertPage(QWidget *page, QWidget *before);
    // The topmost screen.
    QWidget *currentPage() const;

    void addModal(QWidget *content, ModalStyle style, bool dismissible);
    void removeModal(QWidget *content);
    // The topmost modal, whether or not a screen was opened above it.
    QWidget *topModal() const;
    // The screen or modal content that holds `widget`, if any.
    QWidget *layerContentOf(const QWidget *widget) const;

signals:
    // The user tapped outside the top modal or pressed Escape.
    void modalDismissRequested(QWidget *content);

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool focusNextPrevChild(bool next) override;

private:
    struct Layer {
        QPointer<QWidget> widget;  // the screen, or the modal's scrim
        QPointer<QWidget> content; // the screen, or the modal's content
        bool modal = false;
        ModalStyle style = ModalStyle::sheet;
        bool dismissible = true;
        QPointer<QWidget> lastFocus;
        // Its place among the layer's Tab stops, for when it was rebuilt.
        qsizetype lastStop = -1;
    };

    void remove(QWidget *content);
    void restack();
    void placeModal(const Layer &layer) const;
    const Layer *topLayer() const;
    void slideIn(QWidget *page);
    void slideUp(QWidget *content);

    QPointer<AppRouter> m_router;
    // Holds the layers, so that raising one never covers what the window
    // keeps above the router (toasts).
    QWidget *m_area;
    QList<Layer> m_layers;
    bool m_animated = true;
};

} // namespace kelvora
