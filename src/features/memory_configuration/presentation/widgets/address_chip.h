#pragma once

#include <QWidget>

class QLabel;

namespace kelvora {

// A small rounded grey chip with a location pin and an address on one line.
class AddressChip final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AddressChip)
public:
    explicit AddressChip(const QString &address, QWidget *parent = nullptr);

    QString address() const { return m_address; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QString m_address;
    QLabel *m_text;
    int m_fullWidth = 0;
};

} // namespace kelvora
