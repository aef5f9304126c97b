#pragma once

#include <QColor>
#include <QWidget>

namespace kelvora {

// A vector picture from the application's resources, in its own colours or
// tinted with one colour.
class SvgPicture final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SvgPicture)
public:
    SvgPicture(const QString &resourcePath, QSize size, const QColor &tint = {}, QWidget *parent = nullptr);

    QString resourcePath() const { return m_path; }
    QColor tint() const { return m_tint; }

    // The resource path of an asset given by its asset path ("assets/icons/board.svg").
    static QString assetResource(const QString &assetPath);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_path;
    QColor m_tint;
};

} // namespace kelvora
