#pragma once

#include <QFont>

namespace kelvora {

// A named size and weight; family and colour come from where it is used.
struct TextStyle {
    int pixelSize;
    int weight; // CSS weight: 400, 600, 700

    // The base font (by default the application's) in this size and weight.
    QFont font(QFont base = QFont()) const
    {
        base.setPixelSize(pixelSize);
        base.setWeight(static_cast<QFont::Weight>(weight));
        return base;
    }
};

struct TextStyles final {
    static constexpr TextStyle headlineHeavy{24, 700};
    static constexpr TextStyle titleHeavy{20, 600};
    static constexpr TextStyle subheaderHeavy{16, 600};
    static constexpr TextStyle subheaderLight{16, 400};
    static constexpr TextStyle bodyHeavy{14, 600};
    static constexpr TextStyle bodyLight{14, 400};
    static constexpr TextStyle captionHeavy{12, 600};
    static constexpr TextStyle captionLight{12, 400};
    static constexpr TextStyle smallLight{10, 400};
};

} // namespace kelvora
