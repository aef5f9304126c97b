/*
 * Builds each AppIcon glyph as a filled QPainterPath in a 24 by 24 box and paints it at any size
 * and colour. Lines are never drawn with a pen: the helpers turn polylines and outlines into
 * filled bands with round caps and joins, and cut-outs come from path subtraction, so one brush
 * fill draws the whole glyph. glyph picks the shape by enum value. paintIcon scales the box to the
 * target rectangle and fills it, and iconPixmap renders the same drawing into a transparent pixmap
 * sized for the device pixel ratio.
 */
#include "core/presentation/widgets/app_icon.h"

#include <QPainter>
#include <QPainterPath>
#include <QPainterPathStroker>
#include <QtMath>

namespace kelvora {

namespace {

// Every glyph is drawn in a 24 by 24 box.
QPainterPath stroked(const QPainterPath &path, qreal width)
{
    // Turns the centre line into the outline of a band `width` wide, so the result is filled
    // rather than stroked; round caps and joins keep the line ends soft.
    QPainterPathStroker stroker;
    stroker.setWidth(width);
    stroker.setCapStyle(Qt::RoundCap);
    stroker.setJoinStyle(Qt::RoundJoin);
    return stroker.createStroke(path);
}

QPainterPath polyline(std::initializer_list<QPointF> points)
{
    QPainterPath path;
    bool first = true;
    // The first point starts the path and each later point adds a straight segment. An empty list
    // gives an empty path, and a single point gives a path with no segments.
    for (const QPointF &p : points) {
        if (first)
            path.moveTo(p);
        else
            path.lineTo(p);
        first = false;
    }
    return path;
}

QPainterPath circle(QPointF centre, qreal radius)
{
    QPainterPath path;
    path.addEllipse(centre, radius, radius);
    return path;
}

// An exclamation mark meant to be cut out of a filled shape: a bar from top to bottom along x = 12
// and a dot of radius 1.3 at dotY. Callers pass positions that fit inside their outer shape.
QPainterPath exclamation(qreal top, qreal bottom, qreal dotY)
{
    QPainterPath mark = stroked(polyline({{12, top}, {12, bottom}}), 2.2);
    mark.addPath(circle({12, dotY}, 1.3));
    return mark;
}

QPainterPath gear()
{
    QPainterPath body;
    for (int i = 0; i < 8; ++i) {
        // A fresh transform for each tooth: move the origin to the centre, then turn, since each
        // tooth is defined around the origin.
        QTransform t;
        t.translate(12, 12);
        t.rotate(i * 45.0);
        QPainterPath tooth;
        tooth.addRoundedRect(QRectF(-2.2, -10.5, 4.4, 5), 1, 1);
        body.addPath(t.map(tooth));
    }
    body.addPath(circle({12, 12}, 7.2));
    // Overlapping subpaths added with addPath would leave the overlaps unfilled under the default
    // odd-even fill rule; simplified merges teeth and disc into one outline before the hole of
    // radius 3.2 is cut.
    body = body.simplified();
    return body.subtracted(circle({12, 12}, 3.2));
}

QPainterPath glyph(AppIcon icon)
{
    switch (icon) {
    case AppIcon::ChevronRight:
        return stroked(polyline({{9.5, 6}, {15.5, 12}, {9.5, 18}}), 2.2);
    case AppIcon::ArrowBack: {
        // The shaft and the arrowhead meet at x = 4.5; simplified merges the overlapping bands at
        // the tip.
        QPainterPath p = stroked(polyline({{20, 12}, {4.5, 12}}), 2);
        p.addPath(stroked(polyline({{11, 5.5}, {4.5, 12}, {11, 18.5}}), 2));
        return p.simplified();
    }
    case AppIcon::Menu: {
        QPainterPath p;
        for (qreal y : {6.5, 12.0, 17.5})
            p.addPath(stroked(polyline({{4, y}, {20, y}}), 2));
        return p;
    }
    case AppIcon::Link: {
        QPainterPath left;
        // Two pill outlines that meet at x = 12, with a bar across their inner halves from 8 to
        // 16, all drawn as bands 1.9 wide.
        left.addRoundedRect(QRectF(2.5, 7.5, 9.5, 9), 4.5, 4.5);
        QPainterPath right;
        right.addRoundedRect(QRectF(12, 7.5, 9.5, 9), 4.5, 4.5);
        QPainterPath p = stroked(left, 1.9);
        p.addPath(stroked(right, 1.9));
        p.addPath(stroked(polyline({{8, 12}, {16, 12}}), 1.9));
        return p.simplified();
    }
    case AppIcon::MemoryCard: {
        QPainterPath card;
        // A rounded card whose top left corner is cut on the diagonal from (9, 2.5) to (4.5, 7);
        // closeSubpath draws that cut. Three short bands are then subtracted to leave the notches.
        card.moveTo(9, 2.5);
        card.lineTo(17, 2.5);
        card.quadTo(19.5, 2.5, 19.5, 5);
        card.lineTo(19.5, 19);
        card.quadTo(19.5, 21.5, 17, 21.5);
        card.lineTo(7, 21.5);
        card.quadTo(4.5, 21.5, 4.5, 19);
        card.lineTo(4.5, 7);
        card.closeSubpath();
        QPainterPath notches;
        for (qreal x : {9.5, 12.5, 15.5})
            notches.addPath(stroked(polyline({{x, 5.5}, {x, 9}}), 1.5));
        return card.subtracted(notches);
    }
    case AppIcon::Settings:
        return gear();
    case AppIcon::Search: {
        QPainterPath p = stroked(circle({10, 10}, 6), 2);
        p.addPath(stroked(polyline({{14.5, 14.5}, {20, 20}}), 2.2));
        return p.simplified();
    }
    case AppIcon::Check:
        return stroked(polyline({{5, 12.5}, {9.8, 17.2}, {19, 7.5}}), 2.4);
    case AppIcon::CheckCircle:
        // The tick is cut out of a solid disc of radius 10, so it shows whatever lies behind the
        // icon.
        return circle({12, 12}, 10).subtracted(stroked(polyline({{7.5, 12.3}, {10.7, 15.4}, {16.5, 9.2}}), 2.2));
    case AppIcon::ErrorCircle:
        return circle({12, 12}, 10).subtracted(exclamation(6.8, 13, 16.8));
    case AppIcon::InfoCircle: {
        QPainterPath mark = stroked(polyline({{12, 11}, {12, 17}}), 2.2);
        mark.addPath(circle({12, 7.4}, 1.3));
        return circle({12, 12}, 10).subtracted(mark);
    }
    case AppIcon::Warning: {
        QPainterPath triangle;
        triangle.moveTo(12, 2.5);
        triangle.lineTo(22.5, 20.5);
        triangle.lineTo(1.5, 20.5);
        triangle.closeSubpath();
        // Uniting the triangle with a band 1.2 wide along its outline rounds its corners and grows
        // it by 0.6 on each side before the mark is cut out.
        triangle = stroked(triangle, 1.2).united(triangle);
        return triangle.subtracted(exclamation(9, 14, 17.4));
    }
    case AppIcon::LocationPin: {
        QPainterPath pin;
        // From the tip at (12, 22), a curve up the left side to (5, 9), then the upper half of a
        // circle of radius 7 centred on (12, 9) over to (19, 9), then a curve back down to the
        // tip. The hole of radius 2.6 shares that centre.
        pin.moveTo(12, 22);
        pin.cubicTo(12, 22, 5, 14.5, 5, 9);
        pin.arcTo(QRectF(5, 2, 14, 14), 180, -180);
        pin.cubicTo(19, 14.5, 12, 22, 12, 22);
        pin.closeSubpath();
        return pin.subtracted(circle({12, 9}, 2.6));
    }
    case AppIcon::MoreVert: {
        QPainterPath p;
        for (qreal y : {5.5, 12.0, 18.5})
            p.addPath(circle({12, y}, 2));
        return p;
    }
    case AppIcon::Wrench: {
        QPainterPath head = circle({15.5, 8.5}, 5.5);
        QPainterPath jaw;
        jaw.addRect(QRectF(14.5, 1, 7, 6));
        // Translate, rotate, translate back: this turns the rectangle 45 degrees about the head's
        // centre (15.5, 8.5) before it is cut from the disc. The handle is a band 4 wide running
        // into the head.
        QTransform t;
        t.translate(15.5, 8.5);
        t.rotate(45);
        t.translate(-15.5, -8.5);
        head = head.subtracted(t.map(jaw));
        head.addPath(stroked(polyline({{4.5, 19.5}, {12.5, 11.5}}), 4));
        return head.simplified();
    }
    case AppIcon::Eye:
    case AppIcon::EyeOff: {
        // Both eye glyphs share an almond outline made of two quadratic curves. Cutting a hole of
        // radius 4.5 leaves a ring, and a pupil of radius 2.6 is put back inside it.
        QPainterPath eye;
        eye.moveTo(1.5, 12);
        eye.quadTo(12, 0.5, 22.5, 12);
        eye.quadTo(12, 23.5, 1.5, 12);
        eye.closeSubpath();
        QPainterPath p = eye.subtracted(circle({12, 12}, 4.5));
        p.addPath(circle({12, 12}, 2.6));
        if (icon == AppIcon::EyeOff) {
            const QPainterPath slash = stroked(polyline({{3.5, 3.5}, {20.5, 20.5}}), 2);
            // A band 4.5 wide is cut away along the diagonal, and a slash 2 wide is put back
            // inside it. This leaves a gap of 1.25 on each side, so the slash stands apart from
            // the eye.
            p = p.subtracted(stroked(polyline({{3.5, 3.5}, {20.5, 20.5}}), 4.5)).united(slash);
        }
        return p;
    }
    case AppIcon::Delete: {
        QPainterPath p;
        // The lid and handle touch at y = 4.5 and are merged into one outline; the body stands 1.5
        // below the lid.
        p.addRoundedRect(QRectF(6, 8, 12, 13.5), 1.5, 1.5);
        p.addRect(QRectF(4.5, 4.5, 15, 2));
        p.addRect(QRectF(9.5, 2.5, 5, 2));
        return p.simplified();
    }
    case AppIcon::Edit: {
        QPainterPath pencil;
        pencil.moveTo(3, 21);
        pencil.lineTo(3, 17.2);
        pencil.lineTo(15, 5.2);
        pencil.lineTo(18.8, 9);
        pencil.lineTo(6.8, 21);
        pencil.closeSubpath();
        QPainterPath cap;
        cap.moveTo(16.2, 4);
        cap.lineTo(18, 2.2);
        cap.lineTo(21.8, 6);
        cap.lineTo(20, 7.8);
        cap.closeSubpath();
        pencil.addPath(cap);
        return pencil;
    }
    case AppIcon::Add: {
        QPainterPath p = stroked(polyline({{12, 5}, {12, 19}}), 2.2);
        p.addPath(stroked(polyline({{5, 12}, {19, 12}}), 2.2));
        return p.simplified();
    }
    case AppIcon::Upload: {
        QPainterPath p = stroked(polyline({{12, 16}, {12, 4}}), 2.2);
        p.addPath(stroked(polyline({{7, 9}, {12, 4}, {17, 9}}), 2.2));
        p.addPath(stroked(polyline({{4, 15}, {4, 20}, {20, 20}, {20, 15}}), 2.2));
        return p.simplified();
    }
    case AppIcon::Save: {
        QPainterPath body;
        body.moveTo(3, 3);
        body.lineTo(17, 3);
        body.lineTo(21, 7);
        body.lineTo(21, 21);
        body.lineTo(3, 21);
        body.closeSubpath();
        QPainterPath label;
        label.addRect(QRectF(6, 5, 9, 5));
        // A disc outline with its upper right corner cut, minus a label window and a round hole,
        // both of which show the background.
        QPainterPath p = body.subtracted(label).subtracted(circle({12, 15}, 3.2));
        return p.simplified();
    }
    }
    // Reached only for a value that no case names; an empty path paints nothing.
    return {};
}

} // namespace

void paintIcon(QPainter &painter, const QRectF &box, AppIcon icon, const QColor &color)
{
    // save and restore keep the caller's painter free of the transform, hint, pen and brush set
    // here.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(box.topLeft());
    // Maps the 24 box onto `box`: a 48 by 48 box scales by 2 in each direction, and a box that is
    // not square stretches the glyph.
    painter.scale(box.width() / 24.0, box.height() / 24.0);
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    painter.drawPath(glyph(icon));
    painter.restore();
}

QPixmap iconPixmap(AppIcon icon, const QColor &color, int size, qreal devicePixelRatio)
{
    // The pixmap holds size × ratio device pixels, rounded up; for example, 24 at ratio 1.5 gives
    // 36 by 36. The ratio set on it makes it lay out as 24 logical pixels, so painting in logical
    // coordinates fills it.
    QPixmap pixmap(qCeil(size * devicePixelRatio), qCeil(size * devicePixelRatio));
    pixmap.setDevicePixelRatio(devicePixelRatio);
    // A new pixmap's contents are undefined, so it is cleared to transparent before the glyph is
    // drawn.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    paintIcon(painter, QRectF(0, 0, size, size), icon, color);
    return pixmap;
}

} // namespace kelvora
