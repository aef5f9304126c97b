#pragma once

#include <QColor>
#include <QFont>
#include <QPalette>
#include <QString>

class QApplication;

namespace kelvora {

// The look of every text field that does not replace it.
struct InputDecorationTheme {
    QColor labelColor;
    QColor prefixColor;
    QColor fillColor;
    QColor borderColor; // default, enabled and disabled states
    QColor focusedBorderColor;
    int borderWidth = 1;
    int borderRadius = 16;
};

struct ThemeData {
    QColor primary;
    QColor onPrimary;
    QColor secondary;
    QColor onSecondary;
    QColor error;
    QColor onError;
    QColor surface;
    QColor onSurface;
    QColor highlight; // of pressed tap areas, not of selected text
    QColor hover;
    QColor scaffoldBackground;
    QString fontFamily;
    InputDecorationTheme inputDecoration;

    QPalette palette() const;
    // The application font: the family at the body size.
    QFont font() const;
    QString styleSheet() const;
};

// The application's one theme.
class AppTheme final {
public:
    // Built on first use; the same object on every use.
    static const ThemeData &light();

    // Loads the bundled fonts (once) and sets palette, font and style sheet
    // on the whole application; every label shows its text as plain text
    // unless it asks for Qt::RichText.
    static void apply(QApplication &application);

    // Registers the bundled "Poppins" files with the font database; throws
    // when they cannot be loaded. Safe to call again, from any thread.
    static void loadFonts();
};

} // namespace kelvora
