#pragma once

#include <functional>

#include <QHash>
#include <QWidget>

class QLabel;
class QPushButton;

namespace kelvora {

// The page shown in place of a screen that can not be opened: a translated
// title and message, a retry button when the navigation can be tried again
// and a back button when there is a screen to go back to.
class RouteErrorView final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RouteErrorView)
public:
    RouteErrorView(QString titleKey, QString messageKey, QHash<QString, QString> args, std::function<void()> retry = {},
                   QWidget *parent = nullptr);

    void setBack(std::function<void()> back);

protected:
    void changeEvent(QEvent *event) override;

private:
    void retranslate();

    QString m_titleKey;
    QString m_messageKey;
    QHash<QString, QString> m_args;
    QLabel *m_title;
    QLabel *m_message;
    QPushButton *m_retry = nullptr;
    QPushButton *m_back = nullptr;
};

} // namespace kelvora
