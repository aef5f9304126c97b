#pragma once

#include <QColor>
#include <QPixmap>
#include <QRectF>

class QPainter;

namespace kelvora {

// The glyphs of the kit, drawn as vectors so that they take any size and colour.
enum class AppIcon {
    ChevronRight,
    ArrowBack,
    Menu,
    Link,
    MemoryCard,
    Settings,
    Search,
    Check,
    CheckCircle,
    ErrorCircle,
    InfoCircle,
    Warning,
    LocationPin,
    MoreVert,
    Wrench,
    Eye,
    EyeOff,
    Delete,
    Edit,
    Add,
    Upload,
    Save,
};

// An icon as a value: glyph, size and colour (the colour may be left invalid
// so that the element that shows it chooses).
struct IconSpec {
    AppIcon glyph = AppIcon::ChevronRight;
    int size = 24;
    QColor color;
};

void paintIcon(QPainter &painter, const QRectF &box, AppIcon icon, const QColor &color);
QPixmap iconPixmap(AppIcon icon, const QColor &color, int size, qreal devicePixelRatio = 1.0);

} // namespace kelvora
