#pragma once

#include <functional>

#include <QIcon>
#include <QJsonValue>
#include <QMainWindow>

namespace kelvora::host {

// The one top-level window of the host. It stays hidden until the application
// hands over its root view, which then fills it. Sizes are device-independent
// pixels: the platform maps them to each screen's pixel ratio, also when the
// window moves to a screen of another density.
class HostWindow final : public QMainWindow {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(HostWindow)
public:
    static inline const QString windowSizeChannel = QStringLiteral("zandrel/windowsize");

    explicit HostWindow(QWidget *parent = nullptr);

    // Places the still hidden window.
    void openWindow(const QString &title, QPoint origin, QSize size);

    void setRootView(QWidget *view);
    // The window's icon, read once the first root view has had its first paint: nothing needs
    // it earlier, and reading it would hold up the first screen.
    void setIconSource(std::function<QIcon()> source) { m_iconSource = std::move(source); }
    bool hasRootView() const { return centralWidget() != nullptr; }
    // Whether the root view shows a screen with content yet (the application
    // marks its root view with KELVORA_CONTENT_SHOWN_PROPERTY).
    bool showsContent() const;

    // Method calls of the window-size channel; other channels are not the window's.
    void invokeMethod(const QString &channel, const QString &method, const QJsonValue &arguments);

    // A later start handed over: a minimised window is restored (to maximised
    // when it was so before), a maximised one stays maximised, and the window
    // comes to the front. Before the root view exists it stays hidden.
    void bringToFront();

protected:
    bool event(QEvent *event) override;
    // The root view answers first: the application may refuse while it writes to a device.
    void closeEvent(QCloseEvent *event) override;

private:
    std::function<QIcon()> m_iconSource;
};

} // namespace kelvora::host
