/*
 * Draws an SVG from the resources at a fixed size, optionally in one colour. Each paint loads the
 * file again and renders it into an offscreen image at the screen's device pixel ratio. With a
 * valid tint, it then fills that image keeping only the picture's alpha, so every opaque part
 * takes the tint. Mouse events pass through to what lies below.
 */
#include "core/presentation/widgets/svg_picture.h"

#include <QPainter>
#include <QSvgRenderer>

// The pictures live in the static core library: their resource needs an explicit start.
static void initPictureResources()
{
    // The function-local static runs the resource initialisation once, however many pictures are
    // built.
    static const bool done = [] {
        Q_INIT_RESOURCE(icons);
        Q_INIT_RESOURCE(images);
        return true;
    }();
    Q_UNUSED(done);
}

namespace kelvora {

SvgPicture::SvgPicture(const QString &resourcePath, QSize size, const QColor &tint, QWidget *parent)
    : QWidget(parent), m_path(resourcePath), m_tint(tint)
{
    initPictureResources();
    setFixedSize(size);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

QString SvgPicture::assetResource(const QString &assetPath)
{
    // For example, "assets/icons/board.svg" becomes ":/assets/icons/board.svg".
    return QStringLiteral(":/") + assetPath;
}

void SvgPicture::paintEvent(QPaintEvent *)
{
    // A missing or unreadable file leaves the widget blank.
    QSvgRenderer renderer(m_path);
    if (!renderer.isValid())
        return;
    const qreal ratio = devicePixelRatioF();
    QImage image(size() * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    {
        // This painter must end before drawImage reads the image, which the inner block ensures.
        QPainter imagePainter(&image);
        renderer.render(&imagePainter, QRectF(QPointF(0, 0), QSizeF(size())));
        if (m_tint.isValid()) {
            // SourceIn keeps the tint only where the rendered picture has alpha, so the shape
            // stays and its own colours go.
            imagePainter.setCompositionMode(QPainter::CompositionMode_SourceIn);
            imagePainter.fillRect(QRectF(QPointF(0, 0), QSizeF(size())), m_tint);
        }
    }
    QPainter painter(this);
    painter.drawImage(QPointF(0, 0), image);
}

} // namespace kelvora
