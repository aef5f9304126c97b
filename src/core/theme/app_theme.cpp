/*
 * Builds the application's single light theme and installs it: the colours become a QPalette, a
 * base font and a Qt style sheet for text fields, combo boxes, push buttons and scroll bars.
 * AppTheme::apply loads the bundled fonts first, so the theme's family can be found when the font
 * is set, then installs palette, font and style sheet. It also adds one event filter on the
 * application that switches labels still on automatic text format to plain text when they are
 * polished. light builds the theme once and returns the same object after that.
 */
#include "core/theme/app_theme.h"

#include <mutex>
#include <stdexcept>

#include <QApplication>
#include <QEvent>
#include <QFontDatabase>
#include <QLabel>

#include "core/theme/text_styles.h"

// Outside any namespace, as the resource initialiser requires.
static void initThemeResources()
{
    // Registers the compiled-in resource bundles named fonts and theme, so the resource paths used
    // below can be opened.
    Q_INIT_RESOURCE(fonts);
    Q_INIT_RESOURCE(theme);
}

namespace kelvora {

namespace {

// Names, addresses and remote names come from users and the cloud: a label shows its text as
// typed, so "<b>Bianchi</b>" is never drawn bold nor "Via Roma 1 <b>x</b>" cut short. Decided
// here, once for every label a screen makes; a label that wants markup sets Qt::RichText itself.
class PlainTextLabels final : public QObject {
public:
    using QObject::QObject;

    // Installed on the application, it sees events for every object; it always returns false, so
    // no event is consumed and polishing goes on as usual.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Every widget is polished before it is first laid out or drawn.
        if (event->type() == QEvent::Polish) {
            // Only labels still on Qt::AutoText change; one that chose PlainText, RichText or
            // MarkdownText before it was polished keeps its choice.
            if (auto *label = qobject_cast<QLabel *>(watched); label && label->textFormat() == Qt::AutoText)
                label->setTextFormat(Qt::PlainText);
        }
        return false;
    }
};

QString cssColor(const QColor &color)
{
    // Alpha is written as an integer from 0 to 255, which a Qt style sheet reads in that range;
    // opaque white gives rgba(255, 255, 255, 255).
    return QStringLiteral("rgba(%1, %2, %3, %4)")
        .arg(color.red())
        .arg(color.green())
        .arg(color.blue())
        .arg(color.alpha());
}

ThemeData buildLight()
{
    ThemeData theme;
    theme.primary = QColor::fromRgba(0xFFDD052B);
    theme.onPrimary = Qt::white;
    theme.secondary = Qt::transparent;
    theme.onSecondary = Qt::white;
    theme.error = QColor::fromRgba(0xFFF03738);
    theme.onError = Qt::white;
    theme.surface = Qt::white;
    theme.onSurface = Qt::black;
    theme.highlight = Qt::transparent;
    theme.hover = Qt::transparent;
    theme.scaffoldBackground = Qt::white;
    theme.fontFamily = QStringLiteral("Poppins");
    theme.inputDecoration.labelColor = QColor::fromRgba(0xFF91979D);
    theme.inputDecoration.prefixColor = QColor::fromRgba(0xFF616568);
    theme.inputDecoration.fillColor = Qt::white;
    theme.inputDecoration.borderColor = QColor::fromRgba(0xFFE0E4E8);
    // Copies primary after it is set above, so the focused border matches the primary colour.
    theme.inputDecoration.focusedBorderColor = theme.primary;
    return theme;
}

} // namespace

// Every text role takes onSurface and every background role takes surface, except the window,
// which takes the scaffold background.
QPalette ThemeData::palette() const
{
    QPalette p;
    p.setColor(QPalette::Window, scaffoldBackground);
    p.setColor(QPalette::WindowText, onSurface);
    p.setColor(QPalette::Base, surface);
    p.setColor(QPalette::AlternateBase, surface);
    p.setColor(QPalette::Text, onSurface);
    p.setColor(QPalette::Button, surface);
    p.setColor(QPalette::ButtonText, onSurface);
    p.setColor(QPalette::BrightText, onPrimary);
    p.setColor(QPalette::PlaceholderText, inputDecoration.labelColor);
    p.setColor(QPalette::ToolTipBase, surface);
    p.setColor(QPalette::ToolTipText, onSurface);
    // Selected text and focus marks follow the primary colour.
    p.setColor(QPalette::Highlight, primary);
    p.setColor(QPalette::HighlightedText, onPrimary);
    p.setColor(QPalette::Link, primary);
    p.setColor(QPalette::LinkVisited, primary);
    // setColor without a group above set all groups; only the Disabled group is overridden here,
    // so text in disabled widgets takes the label colour.
    for (const auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, role, inputDecoration.labelColor);
    return p;
}

QFont ThemeData::font() const
{
    // Only the family carries over from the theme; TextStyle sets size and weight, here
    // bodyLight's 14 px at weight 400.
    QFont base(fontFamily);
    return TextStyles::bodyLight.font(base);
}

QString ThemeData::styleSheet() const
{
    const InputDecorationTheme &d = inputDecoration;
    const QString fields = QStringLiteral("QLineEdit, QPlainTextEdit, QTextEdit, QComboBox");
    QString sheet;
    // Each arg call fills the lowest-numbered marker still present, so the chained arguments must
    // follow %1 to %7 in order; with the defaults the border is 1px and the radius 16px.
    sheet += fields + QStringLiteral(" { background-color: %1; color: %2; border: %3px solid %4; border-radius: %5px; "
                                     "padding: 12px 16px; selection-background-color: %6; "
                                     "selection-color: %7; }\n")
                          .arg(cssColor(d.fillColor), cssColor(onSurface))
                          .arg(d.borderWidth)
                          .arg(cssColor(d.borderColor))
                          .arg(d.borderRadius)
                          .arg(cssColor(primary), cssColor(onPrimary));
    sheet += QStringLiteral("QLineEdit:focus, QPlainTextEdit:focus, QTextEdit:focus, QComboBox:focus "
                            "{ border-color: %1; }\n")
                 .arg(cssColor(d.focusedBorderColor));
    sheet += QStringLiteral("QLineEdit:disabled, QPlainTextEdit:disabled, QTextEdit:disabled, QComboBox:disabled "
                            "{ border-color: %1; color: %2; }\n")
                 .arg(cssColor(d.borderColor), cssColor(d.labelColor));
    // The arrow image is read from the theme resource, which loadFonts registers before apply sets
    // this sheet.
    sheet +=
        QStringLiteral("QComboBox::drop-down { border: none; width: 36px; }\n"
                       "QComboBox::down-arrow { image: url(:/theme/chevron_down.svg); width: 16px; height: 16px; }\n");
    // Controls the kit does not draw itself still wear the theme: a plain
    // button as the primary one, slim scroll bars without arrows, the slider in
    // the primary colour with its pale track.
    sheet +=
        QStringLiteral("QPushButton { background-color: %1; color: %2; border: none; border-radius: 16px; "
                       "padding: 16px 24px; font-size: 16px; font-weight: 600; }\n"
                       "QPushButton:disabled { color: %3; }\n"
                       "QPushButton:hover { background-color: %4; }\n"
                       "QPushButton:pressed { background-color: %5; }\n"
                       "QPushButton:focus { border: 2px solid %6; }\n")
            .arg(cssColor(primary), cssColor(onPrimary), cssColor(QColor::fromRgba(0xFFF7C0CA)),
                 cssColor(primary.darker(108)), cssColor(primary.darker(118)), cssColor(QColor::fromRgba(0xFFF7C0CA)));
    // This colour fills %1, which appears in both handle rules; arg replaces every occurrence of
    // the lowest marker.
    const QColor thumb = QColor::fromRgba(0xFFC2C9D1);
    sheet += QStringLiteral("QScrollBar:vertical { background: transparent; width: 8px; margin: 0; }\n"
                            "QScrollBar:horizontal { background: transparent; height: 8px; margin: 0; }\n"
                            "QScrollBar::handle:vertical { background: %1; border-radius: 3px; min-height: 32px; "
                            "margin: 2px 2px 2px 0; }\n"
                            "QScrollBar::handle:horizontal { background: %1; border-radius: 3px; min-width: 32px; "
                            "margin: 0 2px 2px 2px; }\n"
                            "QScrollBar::handle:hover, QScrollBar::handle:pressed { background: %2; }\n"
                            "QScrollBar::add-line, QScrollBar::sub-line { width: 0; height: 0; border: none; "
                            "background: none; }\n"
                            "QScrollBar::add-page, QScrollBar::sub-page { background: none; }\n")
                 .arg(cssColor(thumb), cssColor(d.labelColor));
    return sheet;
}

const ThemeData &AppTheme::light()
{
    // A function-local static: built once on first call, with initialisation the language makes
    // thread-safe, then the same reference on every call.
    static const ThemeData theme = buildLight();
    return theme;
}

void AppTheme::loadFonts()
{
    // The start loads them on a pool thread; the font database is thread-safe, this flag is not.
    static std::mutex mutex;
    // Set only after all three fonts register, so a throw leaves it false and a later call tries
    // every file again.
    static bool loaded = false;
    // The lock also makes concurrent callers wait until the first has finished registering the
    // resources and fonts.
    const std::lock_guard lock(mutex);
    if (loaded)
        return;
    initThemeResources();
    for (const char *file :
         {":/fonts/Poppins_400Regular.ttf", ":/fonts/Poppins_600SemiBold.ttf", ":/fonts/Poppins_700Bold.ttf"}) {
        // addApplicationFont returns -1 when the file cannot be loaded as a font.
        if (QFontDatabase::addApplicationFont(QString::fromLatin1(file)) < 0)
            throw std::runtime_error(std::string("Cannot load the font ") + file);
    }
    loaded = true;
}

void AppTheme::apply(QApplication &application)
{
    // A throw here stops apply before palette, font or style sheet change.
    loadFonts();
    const ThemeData &theme = light();
    QApplication::setPalette(theme.palette());
    QApplication::setFont(theme.font());
    application.setStyleSheet(theme.styleSheet());
    const QString filterName = QStringLiteral("plainTextLabels");
    // apply may run more than once; the filter is found by object name among the application's
    // direct children, so repeated calls install it only once.
    if (!application.findChild<QObject *>(filterName, Qt::FindDirectChildrenOnly)) {
        // Parented to the application, which owns and deletes it.
        auto *filter = new PlainTextLabels(&application);
        filter->setObjectName(filterName);
        application.installEventFilter(filter);
    }
}

} // namespace kelvora
