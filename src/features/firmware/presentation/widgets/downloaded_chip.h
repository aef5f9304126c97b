#pragma once

#include <QWidget>

class QLabel;

namespace kelvora {

// Marks a firmware file that is on this machine.
class DownloadedChip final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DownloadedChip)
public:
    explicit DownloadedChip(QWidget *parent = nullptr);

    QString text() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    QLabel *m_label;
};

} // namespace kelvora
