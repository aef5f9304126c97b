#pragma once

#include <QAbstractButton>

namespace kelvora {

class ElidedLabel;

// The card of one saved board entry: badge, name, model, address and a
// chevron (a spinner while the entry is being read).
class ControlBoardCard final : public QAbstractButton {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ControlBoardCard)
public:
    ControlBoardCard(const QString &title, const QString &subtitle, const QString &address, bool isLoading = false,
                     QWidget *parent = nullptr);

    void setLoading(bool loading);
    bool isLoading() const { return m_loading; }
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool hitButton(const QPoint &pos) const override;

private:
    QRectF cardRect() const;

    QWidget *m_chevron;
    QWidget *m_spinner;
    bool m_loading = false;
    bool m_focusRing = false;
};

} // namespace kelvora
