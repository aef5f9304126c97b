#pragma once

#include <QLabel>

namespace kelvora {

// A wrapping label cut with an ellipsis after a number of lines.
class ElidedLabel final : public QLabel {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ElidedLabel)
public:
    ElidedLabel(const QString &text, int maxLines, QWidget *parent = nullptr);

    void setFullText(const QString &text);
    // Lines this far apart, in multiples of the font's size, instead of the
    // font's own line spacing: Poppins' is loose for a title in a tight bar.
    void setLineHeight(qreal factor);
    QString fullText() const { return m_text; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    int lineSpacing() const;

    QString m_text;
    int m_maxLines;
    qreal m_lineHeight = 0;
    int m_shownLines = 0;
};

} // namespace kelvora
