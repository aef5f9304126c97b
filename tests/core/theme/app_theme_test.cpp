/*
 * Tests AppTheme: the light theme's colours, the text styles' sizes and weights, the shadow
 * constants, and a rendered sample window. The fixture applies the theme to the running
 * application before each test, so QApplication::palette and widget fonts already reflect it. The
 * rendering test lays out labels in each style, line edits, a combo box, a button and a shadowed
 * card. It checks the fonts actually matched and which colours the focused and unfocused fields
 * draw.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFrame>
#include <QGraphicsDropShadowEffect>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <QtTest/QTest>

#include "core/theme/app_theme.h"
#include "core/theme/shadows.h"
#include "core/theme/text_styles.h"
#include "support/pictures.h"
#include "support/run_task.h"
#include "support/test_fixture.h"

namespace kelvora {
namespace {

class AppThemeTest : public test::KelvoraTest {
protected:
    void SetUp() override
    {
        KelvoraTest::SetUp();
        AppTheme::apply(*qApp);
    }
};

// Scans every pixel row by row, reading each line as QRgb values, so callers first convert to
// ARGB32. Only an exact match counts, so blended edge pixels do not. An empty image gives false.
bool containsColor(const QImage &image, QRgb color)
{
    for (int y = 0; y < image.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            if (line[x] == color)
                return true;
        }
    }
    return false;
}

TEST_F(AppThemeTest, LightThemeValues)
{
    const ThemeData &theme = AppTheme::light();
    // light() hands back the same object on every call.
    EXPECT_EQ(&theme, &AppTheme::light());
    EXPECT_EQ(theme.primary.rgba(), 0xFFDD052Bu);
    EXPECT_EQ(theme.error.rgba(), 0xFFF03738u);
    // secondary and hover are fully transparent, whatever their RGB parts.
    EXPECT_EQ(theme.secondary.alpha(), 0);
    EXPECT_EQ(theme.hover.alpha(), 0);
    EXPECT_EQ(theme.surface.rgba(), 0xFFFFFFFFu);
    EXPECT_EQ(theme.onSurface.rgba(), 0xFF000000u);
    EXPECT_EQ(theme.inputDecoration.labelColor.rgba(), 0xFF91979Du);
    EXPECT_EQ(theme.inputDecoration.prefixColor.rgba(), 0xFF616568u);
    EXPECT_EQ(theme.inputDecoration.borderColor.rgba(), 0xFFE0E4E8u);
    EXPECT_EQ(theme.inputDecoration.focusedBorderColor.rgba(), 0xFFDD052Bu);
    EXPECT_EQ(theme.inputDecoration.borderRadius, 16);

    const QPalette palette = QApplication::palette();
    EXPECT_EQ(palette.color(QPalette::Window).rgba(), 0xFFFFFFFFu);
    EXPECT_EQ(palette.color(QPalette::Highlight).rgba(), 0xFFDD052Bu);
    EXPECT_EQ(palette.color(QPalette::PlaceholderText).rgba(), 0xFF91979Du);
    // Disabled text uses the same grey as labels and placeholders.
    EXPECT_EQ(palette.color(QPalette::Disabled, QPalette::Text).rgba(), 0xFF91979Du);

    struct StyleCase {
        const char *name;
        TextStyle style;
        int size;
        int weight;
    };
    const StyleCase styles[] = {
        {"headlineHeavy", TextStyles::headlineHeavy, 24, 700},
        {"titleHeavy", TextStyles::titleHeavy, 20, 600},
        {"subheaderHeavy", TextStyles::subheaderHeavy, 16, 600},
        {"subheaderLight", TextStyles::subheaderLight, 16, 400},
        {"bodyHeavy", TextStyles::bodyHeavy, 14, 600},
        {"bodyLight", TextStyles::bodyLight, 14, 400},
        {"captionHeavy", TextStyles::captionHeavy, 12, 600},
        {"captionLight", TextStyles::captionLight, 12, 400},
        {"smallLight", TextStyles::smallLight, 10, 400},
    };
    for (const auto &s : styles) {
        SCOPED_TRACE(s.name);
        // With no argument, font() gives Poppins at the style's pixel size and weight; font(other)
        // keeps the other font's family.
        const QFont font = s.style.font();
        EXPECT_EQ(font.pixelSize(), s.size);
        EXPECT_EQ(font.weight(), s.weight);
        // Only size and weight: the family comes from where the style is used.
        EXPECT_EQ(font.family(), "Poppins");
        QFont other(QStringLiteral("DejaVu Sans"));
        EXPECT_EQ(s.style.font(other).family(), "DejaVu Sans");
    }

    // The shadow colour is compared as a raw ARGB number.
    EXPECT_EQ(Shadows::elevation1.color, 0xFFC2C9D1u);
    EXPECT_EQ(Shadows::elevation1.blurRadius, 4);
    EXPECT_EQ(Shadows::elevation2.blurRadius, 16);
    EXPECT_EQ(Shadows::elevation2.offsetY, 2);
}

TEST_F(AppThemeTest, RendersThemedControlsInPoppins)
{
    const QStringList families = QFontDatabase::families();
    // Poppins must be installed, or the family checks below would only measure a fallback font.
    ASSERT_TRUE(families.contains("Poppins"));

    QWidget sample;
    sample.setObjectName("themeSample");
    sample.resize(390, 696);
    auto *layout = new QVBoxLayout(&sample);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(8);

    struct Weighted {
        QLabel *label;
        int weight;
    };
    std::vector<Weighted> labels;
    for (const auto &[name, style] :
         std::initializer_list<std::pair<const char *, TextStyle>>{{"headlineHeavy", TextStyles::headlineHeavy},
                                                                   {"titleHeavy", TextStyles::titleHeavy},
                                                                   {"subheaderLight", TextStyles::subheaderLight},
                                                                   {"bodyHeavy", TextStyles::bodyHeavy},
                                                                   {"bodyLight", TextStyles::bodyLight},
                                                                   {"captionLight", TextStyles::captionLight},
                                                                   {"smallLight", TextStyles::smallLight}}) {
        auto *label = new QLabel(QString::fromLatin1(name), &sample);
        label->setFont(style.font());
        layout->addWidget(label);
        // The expected weight comes from the style itself, for comparison with what the font
        // system resolved.
        labels.push_back({label, style.weight});
    }

    auto *field = new QLineEdit(&sample);
    field->setPlaceholderText("Focused field");
    layout->addWidget(field);
    auto *plain = new QLineEdit("Enabled field", &sample);
    layout->addWidget(plain);
    auto *disabled = new QLineEdit("Disabled field", &sample);
    disabled->setEnabled(false);
    layout->addWidget(disabled);
    auto *combo = new QComboBox(&sample);
    combo->addItems({"Italiano", "English"});
    layout->addWidget(combo);
    auto *button = new QPushButton("Button", &sample);
    layout->addWidget(button);
    auto *card = new QFrame(&sample);
    card->setMinimumHeight(48);
    card->setAutoFillBackground(true);
    // elevation1 is applied to the card, which also fills its own background.
    Shadows::elevation1.applyTo(card);
    layout->addWidget(card);
    layout->addStretch();

    sample.show();
    // grab() draws the current state, so the window must be exposed and the field must hold focus
    // first; focus arrives asynchronously after activateWindow, hence the wait.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&sample));
    sample.activateWindow();
    field->setFocus();
    ASSERT_TRUE(test::waitUntil([&] { return field->hasFocus(); }));

    for (const auto &[label, weight] : labels) {
        SCOPED_TRACE(label->text().toStdString());
        // QFontInfo reports the font actually matched, so a missing Poppins weight shows up here
        // even though the requested font is right.
        const QFontInfo info(label->font());
        EXPECT_EQ(info.family(), "Poppins");
        EXPECT_EQ(info.weight(), weight);
    }
    EXPECT_EQ(QFontInfo(field->font()).family(), "Poppins");
    EXPECT_EQ(QFontInfo(button->font()).family(), "Poppins");

    const QImage picture = sample.grab().toImage().convertToFormat(QImage::Format_ARGB32);
    // The picture is saved to the screenshot folder for viewing; the test stops if saving fails.
    ASSERT_TRUE(test::savePicture(picture, QDir(screenshotDir()).filePath("theme_sample.png")));

    // The focused outline is drawn in the primary colour, the others in the outline grey.
    ASSERT_TRUE(field->hasFocus());
    const QImage focused = field->grab().toImage().convertToFormat(QImage::Format_ARGB32);
    EXPECT_TRUE(containsColor(focused, 0xFFDD052B));
    const QImage enabled = plain->grab().toImage().convertToFormat(QImage::Format_ARGB32);
    // The unfocused field must lack the primary red and show the outline grey, 0xFFE0E4E8.
    EXPECT_FALSE(containsColor(enabled, 0xFFDD052B));
    EXPECT_TRUE(containsColor(enabled, 0xFFE0E4E8));
}

} // namespace
} // namespace kelvora
