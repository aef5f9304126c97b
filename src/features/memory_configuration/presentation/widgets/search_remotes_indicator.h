#pragma once

#include <QWidget>

class QLabel;

namespace kelvora {

// A dashed grey box with a small spinner and a line of grey text: the board
// is listening for remotes.
class SearchRemotesIndicator final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SearchRemotesIndicator)
public:
    explicit SearchRemotesIndicator(const QString &text, QWidget *parent = nullptr);

    void setText(const QString &text);
    QString text() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QLabel *m_text;
};

} // namespace kelvora
