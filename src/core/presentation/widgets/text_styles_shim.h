/*
 * Gives the named text styles as new QFont values, built on each call from one family, a pixel
 * size and a weight. Sizes run from 24 pixels for the headline down to 10, and "Heavy" names use
 * DemiBold, or Bold for the headline.
 */
#pragma once

#include <QFont>

namespace kelvora {

// Stand-in for the theme's named text styles until they are shared by the theme.
struct TextStyles {
    static QFont headlineHeavy() { return make(24, QFont::Bold); }
    static QFont titleHeavy() { return make(20, QFont::DemiBold); }
    static QFont subheaderHeavy() { return make(16, QFont::DemiBold); }
    static QFont subheaderLight() { return make(16, QFont::Normal); }
    static QFont bodyHeavy() { return make(14, QFont::DemiBold); }
    static QFont bodyLight() { return make(14, QFont::Normal); }
    static QFont captionHeavy() { return make(12, QFont::DemiBold); }
    static QFont captionLight() { return make(12, QFont::Normal); }
    static QFont smallLight() { return make(10, QFont::Normal); }

private:
    static QFont make(int size, QFont::Weight weight)
    {
        QFont font(QStringLiteral("Poppins"));
        // Sizes are set in pixels rather than points.
        font.setPixelSize(size);
        font.setWeight(weight);
        return font;
    }
};

} // namespace kelvora
