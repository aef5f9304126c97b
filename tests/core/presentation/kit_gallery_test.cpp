/*
 * Screenshot tests for the widget kit and for whole screens. Each sample is built, shown at a
 * narrow and a wide or desktop size, saved as a PNG and checked. render puts widget samples on a
 * white page sized by its layout; renderScreens pushes a screen onto an AppRouter stack, can open
 * a menu, dialog or popup over it, and draws open popups into the picture. Every picture passes
 * pictureFaults, plus alignmentFaults for pages or popupFaults for screens. Other tests cover a
 * pressed home card, a language switch across stacked screens, the language screen, and the checks
 * themselves.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include <QAbstractScrollArea>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QGraphicsEffect>
#include <QImage>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QRegularExpression>
#include <QSet>
#include <QTest>
#include <QTextLayout>
#include <QTimer>
#include <QVBoxLayout>

#include "core/config/env.h"
#include "core/exceptions/failures/unknown_failure.h"
#include "core/extensions/string_extensions.h"
#include "core/localization/localization_layer.h"
#include "core/localization/translation_cache_service.h"
#include "core/localization/translations.h"
#include "core/localization/translations_loader.h"
#include "core/network/api_client.h"
#include "core/platform/preferences_store.h"
#include "core/presentation/base/base_loading_screen.h"
#include "core/presentation/base/base_primary_screen.h"
#include "core/presentation/base/base_secondary_screen.h"
#include "core/presentation/base/locale.h"
#include "core/presentation/screens/splash.h"
#include "core/presentation/widgets/action_list.h"
#include "core/presentation/widgets/base_heading.h"
#include "core/presentation/widgets/base_primary_app_bar.h"
#include "core/presentation/widgets/base_secondary_app_bar.h"
#include "core/presentation/widgets/breadcrumb.h"
#include "core/presentation/widgets/confirm_dialog.h"
#include "core/presentation/widgets/control_board_card.h"
#include "core/presentation/widgets/custom_action_button.h"
#include "core/presentation/widgets/custom_alert.h"
#include "core/presentation/widgets/custom_checkbox_field.h"
#include "core/presentation/widgets/custom_circular_progress_indicator.h"
#include "core/presentation/widgets/custom_dropdown_field.h"
#include "core/presentation/widgets/custom_elevated_button.h"
#include "core/presentation/widgets/custom_fab.h"
#include "core/presentation/widgets/custom_menu.h"
#include "core/presentation/widgets/custom_primary_button.h"
#include "core/presentation/widgets/custom_slider.h"
#include "core/presentation/widgets/custom_small_button.h"
#include "core/presentation/widgets/custom_switch.h"
#include "core/presentation/widgets/custom_text_field.h"
#include "core/presentation/widgets/elided_label.h"
#include "core/presentation/widgets/field_frame.h"
#include "core/presentation/widgets/icon_view.h"
#include "core/presentation/widgets/labeled_text.h"
#include "core/presentation/widgets/labeled_text_field.h"
#include "core/presentation/widgets/paged_item_list.h"
#include "core/presentation/widgets/paging_controller.h"
#include "core/presentation/widgets/password_bottom_sheet.h"
#include "core/presentation/widgets/popup_menu.h"
#include "core/presentation/widgets/retry_error.h"
#include "core/presentation/widgets/search_field.h"
#include "core/presentation/widgets/spinner.h"
#include "core/presentation/widgets/standard_paged_child_builder_delegate.h"
#include "core/presentation/widgets/summary_card.h"
#include "core/presentation/widgets/svg_picture.h"
#include "core/presentation/widgets/text_controller.h"
#include "core/presentation/widgets/toast.h"
#include "core/presentation/widgets/validators.h"
#include "core/routing/app_router.h"
#include "core/routing/route_error_view.h"
#include "core/theme/text_styles.h"
#include "core/utils/async.h"
#include "features/control_boards_entries/presentation/widgets/control_board_entry_list.h"
#include "features/home/presentation/screens/home_screen.h"
#include "features/home/presentation/widgets/home_card.h"
#include "features/settings/bloc/locale_cubit.h"
#include "features/settings/presentation/screens/locale_screen.h"
#include "services/locale_service.h"
#include "support/cloud_double.h"
#include "support/english_texts.h"
#include "support/fake_connectivity_source.h"
#include "support/pictures.h"
#include "support/run_task.h"
#include "support/screen_support.h"
#include "support/test_fixture.h"

namespace kelvora {
namespace {

using test::waitUntil;

// The smallest window and a wide one.
constexpr int narrowWidth = 390;
// The width render uses for its second picture of each sample.
constexpr int wideWidth = 780;
// The height of the narrow screen pictures; samples rendered by render take their height from
// their own layout instead.
constexpr int windowHeight = 696;
// Only renderScreens uses the desktop size, in place of the wide width.
constexpr int desktopWidth = 1280;
constexpr int desktopHeight = 800;

// A picture counts as blank when every pixel has the colour of the first.
bool isBlank(const QImage &image)
{
    // Every pixel is compared with the top-left one, so a grab in any single flat colour, white or
    // not, counts as blank.
    const QRgb first = image.pixel(0, 0);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixel(x, y) != first)
                return false;
        }
    }
    return true;
}

// What a translation key looks like: dotted lower-case words.
bool looksLikeKey(const QString &text)
{
    static const QRegularExpression key(QStringLiteral("^[a-z_][a-z0-9_]*(\\.[a-z_][a-z0-9_]*)+$"));
    return key.match(text.trimmed()).hasMatch();
}

// The widest line of a text wrapped at word boundaries, as a wrapping label lays it out.
qreal widestWrappedLine(QString text, const QFont &font, int width)
{
    // QTextLayout does not end a line at '\n'. As a Unicode line separator the break ends the
    // line, as it does in a wrapping label.
    text.replace(QLatin1Char('\n'), QChar::LineSeparator);
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WordWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    qreal widest = 0;
    // Each line gets the label's width. With word wrap, a line's natural width can exceed that
    // width only when a single word is longer than the line.
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        // The widest line over the whole text, so one overlong word anywhere is enough to exceed
        // the width.
        widest = qMax(widest, line.naturalTextWidth());
    }
    layout.endLayout();
    return widest;
}

// Content a scroll area shows through its viewport may be larger than the viewport.
bool isScrolledContent(const QWidget *widget)
{
    const QWidget *parent = widget->parentWidget();
    // True only when the widget's parent is the viewport of a QAbstractScrollArea, which is the
    // grandparent. That is the case for a scroll area's content widget, which may be taller or
    // wider than the area.
    const auto *area = parent ? qobject_cast<const QAbstractScrollArea *>(parent->parentWidget()) : nullptr;
    return area && area->viewport() == parent;
}

QString describe(const QWidget *widget)
{
    // Class name and object name, for example: QLabel "toastTitle". An unnamed widget gives empty
    // quotes.
    return QStringLiteral("%1 \"%2\"")
        .arg(QString::fromLatin1(widget->metaObject()->className()), widget->objectName());
}

// A spinner drawn as an arc, not as a tick: at least a fifth of its ring inked.
bool drawsAnArc(Spinner *spinner)
{
    // Converted to ARGB32 so pixel() returns alpha along with the colour channels.
    const QImage image = spinner->grab().toImage().convertToFormat(QImage::Format_ARGB32);
    const QColor colour = spinner->color();
    int inked = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = image.pixel(x, y);
            // A pixel counts as ink when it is more than half opaque and each channel is within 60
            // of the spinner's colour, which allows for antialiased edges.
            if (qAlpha(pixel) > 128 && qAbs(qRed(pixel) - colour.red()) < 60 &&
                qAbs(qGreen(pixel) - colour.green()) < 60 && qAbs(qBlue(pixel) - colour.blue()) < 60)
                ++inked;
        }
    }
    // Approximates the stroke's full ring as π × mean diameter × stroke width. For a spinner 36 px
    // wide with a stroke of 4, that is π × 32 × 4 ≈ 402 pixels, so at least about 80 inked pixels
    // are needed.
    const qreal ring = M_PI * (spinner->width() - spinner->strokeWidth()) * spinner->strokeWidth();
    return inked >= ring / 5;
}

// Every fault of the picture under `root`: raw translation keys, texts cut
// where they should wrap, elements outside their parent or whose shadow the
// parent cuts, and spinners that show as ticks.
QStringList pictureFaults(QWidget *root)
{
    QStringList faults;
    // The root itself is checked too, not only its descendants.
    QList<QWidget *> widgets = root->findChildren<QWidget *>();
    widgets.prepend(root);
    for (QWidget *widget : std::as_const(widgets)) {
        // Widgets hidden inside the root are skipped, since they are not in the picture.
        if (widget != root && !widget->isVisibleTo(root))
            continue;
        const QString who = describe(widget);
        QStringList texts;
        // Every text a widget shows is gathered: label, button, line edit text and placeholder,
        // combo box current item, and the FieldFrame caption.
        if (auto *label = qobject_cast<QLabel *>(widget))
            texts << label->text();
        if (auto *button = qobject_cast<QAbstractButton *>(widget))
            texts << button->text();
        if (auto *edit = qobject_cast<QLineEdit *>(widget))
            texts << edit->text() << edit->placeholderText();
        if (auto *combo = qobject_cast<QComboBox *>(widget))
            texts << combo->currentText();
        if (auto *frame = qobject_cast<FieldFrame *>(widget))
            texts << frame->label();
        for (const QString &text : std::as_const(texts)) {
            if (looksLikeKey(text))
                faults << QStringLiteral("%1 shows the raw key %2").arg(who, text);
        }

        auto *label = qobject_cast<QLabel *>(widget);
        // Rich text is laid out by the label's document, not by plain font metrics, so only
        // plain-text labels are measured.
        if (label && !label->text().isEmpty() && !Qt::mightBeRichText(label->text())) {
            // The width available to the text: the contents width minus the margin on both sides.
            const int width = label->contentsRect().width() - 2 * label->margin();
            if (qobject_cast<ElidedLabel *>(label)) {
                // Cut with an ellipsis by design, but never cut at the bottom.
                if (label->heightForWidth(label->width()) > label->height())
                    faults << QStringLiteral("%1 is cut at the bottom: %2 of %3")
                                  .arg(who)
                                  .arg(label->height())
                                  .arg(label->heightForWidth(label->width()));
            } else if (label->wordWrap()) {
                // Half a pixel of tolerance absorbs fractional glyph advances.
                if (widestWrappedLine(label->text(), label->font(), width) > width + 0.5)
                    faults << QStringLiteral("%1 has a word wider than itself: %2").arg(who, label->text());
                if (label->heightForWidth(label->width()) > label->height())
                    faults << QStringLiteral("%1 is cut at the bottom: %2").arg(who, label->text());
            } else if (QFontMetrics(label->font()).horizontalAdvance(label->text()) > width) {
                // A label that does not wrap has one line, so any text wider than the label is
                // clipped.
                faults << QStringLiteral("%1 cuts its text instead of wrapping it: %2").arg(who, label->text());
            }
        }

        // A popup is a window of its own: popupFaults checks where it opens.
        if (widget != root && !isScrolledContent(widget) && !widget->isWindow()) {
            // Non-window widgets are compared with their parent's own rect, in the parent's
            // coordinates, which is where geometry() lies.
            const QRect bounds = widget->parentWidget()->rect();
            // The root is excluded by the condition above, since its parent, if any, is outside
            // the picture.
            if (!bounds.contains(widget->geometry()))
                faults << QStringLiteral("%1 lies outside its parent").arg(who);
            const QGraphicsEffect *effect = widget->graphicsEffect();
            if (effect && effect->isEnabled()) {
                // The effect's drawn area, such as a shadow with its blur, is larger than the
                // widget. It is mapped into the parent by the widget's position and must also fit
                // inside the parent.
                const QRect drawn =
                    effect->boundingRectFor(QRectF(widget->rect())).toAlignedRect().translated(widget->pos());
                if (!bounds.contains(drawn))
                    faults << QStringLiteral("%1 has its shadow cut by its parent").arg(who);
            }
        }

        // Spinners are checked last, on the widget's own grab.
        if (auto *spinner = qobject_cast<Spinner *>(widget); spinner && !drawsAnArc(spinner))
            faults << QStringLiteral("%1 is drawn as a tick").arg(who);
    }
    return faults;
}

// Marks an element that must span the whole width of its column.
QWidget *fullWidth(QWidget *widget)
{
    // A dynamic property read back by alignmentFaults. Widgets without it are not checked for
    // alignment.
    widget->setProperty("galleryFullWidth", true);
    return widget;
}

bool isInk(QRgb pixel)
{
    // Near-white pixels, with every channel at 250 (0xFA) or above, count as the white page;
    // anything darker counts as drawn ink.
    return qRed(pixel) < 0xFA || qGreen(pixel) < 0xFA || qBlue(pixel) < 0xFA;
}

// Full-width elements line up: each spans its column's width, and what it
// draws (surface, border or shadow) reaches both of its edges.
QStringList alignmentFaults(QWidget *page, const QImage &picture)
{
    QStringList faults;
    // Finds every marked, visible descendant of the page, at any depth.
    for (QWidget *widget : page->findChildren<QWidget *>()) {
        if (!widget->property("galleryFullWidth").toBool() || !widget->isVisibleTo(page))
            continue;
        // The element's box in page coordinates, which are the picture's pixel coordinates, since
        // the picture is a grab of the page.
        const QRect box(widget->mapTo(page, QPoint(0, 0)), widget->size());
        const QWidget *parent = widget->parentWidget();
        // The box must be as wide as the parent's layout area, which excludes the layout's
        // margins, or as wide as the parent's contents rect when the parent has no layout. In a
        // column with 16 px insets at 390 px, that is 358 px.
        if (box.width() != (parent->layout() ? parent->layout()->contentsRect() : parent->contentsRect()).width())
            faults << QStringLiteral("%1 does not span its column").arg(describe(widget));
        // The leftmost and rightmost ink found on the element's rows. −1 means none was found.
        int first = -1;
        int last = -1;
        // Each row of the element's box is scanned across the whole picture width, not only inside
        // the box.
        for (int y = box.top(); y <= box.bottom(); ++y) {
            for (int x = 0; x < picture.width(); ++x) {
                if (isInk(picture.pixel(x, y))) {
                    first = first < 0 ? x : qMin(first, x);
                    last = qMax(last, x);
                }
            }
        }
        // A half-covered pixel of an outline counts: one pixel of slack.
        if (first < 0 || first > box.left() + 1 || last < box.right() - 1)
            faults << QStringLiteral("%1 draws from %2 to %3 within %4 to %5")
                          .arg(describe(widget))
                          .arg(first)
                          .arg(last)
                          .arg(box.left())
                          .arg(box.right());
    }
    return faults;
}

QString listed(const QStringList &faults)
{
    return faults.join(QLatin1Char('\n'));
}

// Popups open now (menus, lists of choices) that reach outside `window`.
QStringList popupFaults(const QWidget *window)
{
    QStringList faults;
    // The window's rectangle in global coordinates, which is where top-level popups are placed.
    const QRect area(window->mapToGlobal(QPoint(0, 0)), window->size());
    for (QWidget *top : QApplication::topLevelWidgets()) {
        // Only visible top-level windows of popup type, such as an open QMenu or a combo box's
        // list, are checked.
        if (!top->isVisible() || top->windowType() != Qt::Popup)
            continue;
        // A top-level widget's pos() is already global, so it compares directly with the window's
        // global rectangle.
        const QRect box(top->pos(), top->size());
        if (!area.contains(box))
            faults << QStringLiteral("%1 opens outside the window: %2,%3 %4x%5 beyond %6,%7 %8x%9")
                          .arg(describe(top))
                          .arg(box.x())
                          .arg(box.y())
                          .arg(box.width())
                          .arg(box.height())
                          .arg(area.x())
                          .arg(area.y())
                          .arg(area.width())
                          .arg(area.height());
    }
    return faults;
}

// The window as the user sees it: the popups open over it drawn in.
QImage withPopups(QWidget *window)
{
    // The grab of the window itself does not include popups, which are separate top-level windows.
    QImage image = window->grab().toImage().convertToFormat(QImage::Format_ARGB32);
    QPainter painter(&image);
    const QPoint origin = window->mapToGlobal(QPoint(0, 0));
    // Each visible popup's own grab is painted at its offset from the window's global origin, so
    // the image shows it where the user sees it.
    for (QWidget *top : QApplication::topLevelWidgets()) {
        if (top->isVisible() && top->windowType() == Qt::Popup)
            painter.drawPixmap(top->pos() - origin, top->grab());
    }
    return image;
}

void collectStrings(const QJsonValue &value, QSet<QString> &into)
{
    // Collects strings in JSON objects at any depth. Any other kind of value, such as a number or
    // an array, adds nothing.
    if (value.isString())
        into.insert(value.toString());
    else if (value.isObject())
        for (const QJsonValue &child : value.toObject())
            collectStrings(child, into);
}

// Every text a widget under `root` holds, shown or kept for when it shows.
QStringList heldTexts(QWidget *root)
{
    QStringList texts;
    QList<QWidget *> widgets = root->findChildren<QWidget *>();
    widgets.prepend(root);
    for (QWidget *widget : std::as_const(widgets)) {
        // An ElidedLabel reports its full text rather than the shortened one on screen, so a cut
        // text still matches a whole table entry.
        if (auto *elided = qobject_cast<ElidedLabel *>(widget))
            texts << elided->fullText();
        else if (auto *label = qobject_cast<QLabel *>(widget))
            texts << label->text();
        if (auto *button = qobject_cast<QAbstractButton *>(widget))
            texts << button->text();
        if (auto *edit = qobject_cast<QLineEdit *>(widget))
            texts << edit->placeholderText();
        // Every item of a combo box is included, not just the current one, since closed lists
        // still hold texts of the old language.
        if (auto *combo = qobject_cast<QComboBox *>(widget))
            for (int i = 0; i < combo->count(); ++i)
                texts << combo->itemText(i);
        if (auto *frame = qobject_cast<FieldFrame *>(widget))
            texts << frame->label();
    }
    // Empty texts are removed, since every translation table could contain an empty string and
    // would match them.
    texts.removeAll(QString());
    return texts;
}

// The texts of `from` that `to` words differently: any of them left after a
// switch to `to` is a text of the old language.
QSet<QString> wordedOnlyIn(const QString &from, const QString &to)
{
    QSet<QString> old;
    QSet<QString> kept;
    collectStrings(test::bundledTable(from), old);
    collectStrings(test::bundledTable(to), kept);
    // Set difference: a text worded the same in both tables is left out, so it is never reported
    // as left over from the old language.
    return old - kept;
}

QStringList oldLanguageFaults(QWidget *root, const QSet<QString> &oldTexts)
{
    QStringList faults;
    // A fault is reported for every held text that only the old language uses.
    for (const QString &text : heldTexts(root)) {
        if (oldTexts.contains(text))
            faults << QStringLiteral("still in the old language: %1").arg(text);
    }
    return faults;
}

// A widget sample for render. `make` builds the widget under the page it is given. A `height`
// above 0 fixes the page height and lets the widget stretch to fill it; 0 sizes the page from the
// layout.
struct Sample {
    QString name;
    std::function<QWidget *(QWidget *parent)> make;
    int height = 0;
};

// A screen on a router, as the application shows it: above a home screen so
// that its back button shows, optionally with a modal opened over it.
struct ScreenSample {
    QString name;
    std::function<QWidget *()> screen;
    // True: the screen itself is the home route, at the bottom of the stack. False: it is pushed
    // above a placeholder home screen, so its back button shows.
    bool topLevel = false;
    // Runs after the screen has settled, to put it into the state to photograph. When left empty,
    // the screen is photographed as it is.
    std::function<void(AppRouter &router)> open = {};
    // What `open` shows: a modal layer of the router (else a popup, a pressed state...).
    bool opensModal = true;
    // Runs after the picture and checks, before the router of this iteration is destroyed, to end
    // what `open` started.
    std::function<void(AppRouter &router)> close = {};
};

// Fixture for the gallery tests. It holds the English texts and the helpers that render, save and
// check pictures.
class KitGalleryTest : public test::KelvoraTest {
protected:
    // Every picture shows the shipped English texts.
    void SetUp() override
    {
        KelvoraTest::SetUp();
        m_englishTexts.use();
    }

    void TearDown() override
    {
        // Restored before the base teardown, which undoes the setup in reverse order.
        m_englishTexts.restore();
        KelvoraTest::TearDown();
    }

    static QString pictureName(const QString &name, int width)
    {
        // For example, ("buttons", 780) gives kit_buttons_wide.png, ("home", 1280) gives
        // kit_home_1280x800.png, and the narrow width adds no suffix.
        return QStringLiteral("kit_%1%2.png")
            .arg(name, width == wideWidth      ? QStringLiteral("_wide")
                       : width == desktopWidth ? QStringLiteral("_1280x800")
                                               : QString());
    }

    void save(const QImage &image, const QString &file)
    {
        // Pictures go to screenshotDir(). The path is printed if writing fails.
        const QString path = QDir(screenshotDir()).filePath(file);
        // An ASSERT inside this void helper only returns from the helper; the calling test keeps
        // running.
        ASSERT_TRUE(test::savePicture(image, path)) << path.toStdString();
        // A picture in one flat colour shows that nothing was drawn.
        EXPECT_FALSE(isBlank(image)) << file.toStdString();
    }

    // Renders each sample on a white page, at the smallest window's width and
    // at a wide one, writes it as a PNG file and checks the picture.
    void render(const QList<Sample> &samples)
    {
        for (const Sample &sample : samples) {
            // Each sample is rendered twice, on a fresh page each time, so nothing laid out at one
            // width carries over to the other.
            for (const int width : {narrowWidth, wideWidth}) {
                SCOPED_TRACE(pictureName(sample.name, width).toStdString());
                QWidget page;
                page.setAttribute(Qt::WA_StyledBackground);
                // The selector matches only the widget named "page", so the white background does
                // not cascade to child widgets through the style sheet.
                page.setStyleSheet(QStringLiteral("QWidget#page { background: white; }"));
                page.setObjectName(QStringLiteral("page"));
                auto *layout = new QVBoxLayout(&page);
                layout->setContentsMargins(0, 0, 0, 0);
                QWidget *widget = sample.make(&page);
                // A fixed-height sample gets stretch factor 1 and fills the page. Otherwise the
                // widget is added without stretch.
                layout->addWidget(widget, sample.height > 0 ? 1 : 0);
                // Without a fixed height, a trailing stretch keeps the widget at its natural
                // height at the top of the page.
                if (sample.height <= 0)
                    layout->addStretch();
                // Sized to the target width first, so wrapping texts are laid out at that width
                // before the height is measured. 100 is only a temporary height.
                page.resize(width, 100);
                // The layout's height for this width, but at least 80. A column needing 50 px gets
                // an 80 px page; a sample with a height of 400 gets exactly 400.
                const int height = sample.height > 0 ? sample.height : qMax(layout->totalHeightForWidth(width), 80);
                page.resize(width, height);
                page.show();
                ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
                // Spinners and pop-ins are caught mid-animation, as a user sees them.
                QTest::qWait(60);
                // Rows a list added in the last moment are laid out before the picture.
                QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
                // A minimum width larger than the page would have widened the shown window past
                // the intended width.
                EXPECT_EQ(page.width(), width) << "the element forces the window wider";
                const QImage image = page.grab().toImage().convertToFormat(QImage::Format_ARGB32);
                save(image, pictureName(sample.name, width));
                // The sample's own grab must also show more than one colour.
                EXPECT_FALSE(isBlank(widget->grab().toImage()));
                {
                    const QStringList faults = pictureFaults(&page);
                    EXPECT_TRUE(faults.isEmpty()) << listed(faults).toStdString();
                }
                {
                    // Checked against the same picture that was saved, so the reported pixel
                    // columns match the PNG.
                    const QStringList faults = alignmentFaults(&page, image);
                    EXPECT_TRUE(faults.isEmpty()) << listed(faults).toStdString();
                }
            }
        }
    }

    // Screens at the smallest window and at a desktop's (1280 x 800).
    void renderScreens(const QList<ScreenSample> &samples)
    {
        for (const ScreenSample &sample : samples) {
            // Each screen sample is shown at the narrow phone size and at the desktop size.
            for (const QSize size : {QSize(narrowWidth, windowHeight), QSize(desktopWidth, desktopHeight)}) {
                const int width = size.width();
                SCOPED_TRACE(pictureName(sample.name, width).toStdString());
                // Each size gets its own router, built from the test-support options with
                // animations off, so pushes complete without transition frames.
                AppRouter::Options options = test::routerOptions();
                options.animated = false;
                // The home route shows the sample itself when it is top-level. Otherwise it shows
                // a placeholder primary screen with an app bar and a label.
                options.screens.insert(HomeRoute::name, [&sample](const PageRouteInfo &) -> QWidget * {
                    if (sample.topLevel)
                        return sample.screen();
                    auto *body =
                        new QLabel(kelvora::tr(QStringLiteral("core.presentation.widgets.custom_menu.subtitle")));
                    return new BasePrimaryScreen(new BasePrimaryAppBar(kelvora::tr(QStringLiteral(
                                                     "core.presentation.widgets.custom_menu.text.home_page"))),
                                                 body, QMargins(16, 16, 16, 16));
                });
                // The sample's screen as the route pushed above home.
                options.screens.insert(SettingsRoute::name,
                                       [&sample](const PageRouteInfo &) { return sample.screen(); });
                // The router is local to this iteration; it and its view are destroyed before the
                // next size is shown.
                AppRouter router(options);
                RouterView *view = router.view();
                view->resize(size);
                view->show();
                ASSERT_TRUE(QTest::qWaitForWindowExposed(view));
                // Home alone for top-level samples, home then settings for the others.
                QList<PageRouteInfo> stack{HomeRoute()};
                if (!sample.topLevel)
                    stack.append(SettingsRoute());
                router.replaceAll(stack);
                // Waits until the router is idle and the stack holds the requested number of
                // screens, so the picture is not taken mid-replacement.
                ASSERT_TRUE(
                    waitUntil([&] { return router.isIdle() && router.stackRouteNames().size() == stack.size(); }));
                if (sample.open) {
                    // Opened as a user would: on the screen as laid out at this size.
                    ASSERT_TRUE(test::settleForPicture(view));
                    // Runs on the screen as already laid out at this size, so popups and sheets
                    // are placed against their final geometry.
                    sample.open(router);
                    // Only samples that open a modal layer wait for one. A popup or a pressed
                    // state gives nothing to wait for.
                    if (sample.opensModal)
                        ASSERT_TRUE(waitUntil([&] { return view->topModal() != nullptr; }));
                }
                ASSERT_TRUE(test::settleForPicture(view));
                // The saved picture includes open popups, which a grab of the view alone would
                // leave out.
                const QImage image = withPopups(view);
                save(image, pictureName(sample.name, width));
                {
                    QStringList faults = pictureFaults(view);
                    // Screens are not checked for alignment; popups opened over them must stay
                    // within the view.
                    faults << popupFaults(view);
                    EXPECT_TRUE(faults.isEmpty()) << listed(faults).toStdString();
                }
                // Ends the opened state, such as an open popup or a held mouse button, before the
                // router is destroyed at the end of the iteration.
                if (sample.close)
                    sample.close(router);
            }
        }
    }

    // A column inside the screens' insets of 16, which leave the shadows room.
    static QWidget *column(QWidget *parent, const QList<QWidget *> &children, int spacing = 16)
    {
        // The box is created under `parent`. Each child is moved into it, whatever parent it had
        // before.
        auto *box = new QWidget(parent);
        auto *layout = new QVBoxLayout(box);
        // 16 px insets on every side, as on the screens.
        layout->setContentsMargins(16, 16, 16, 16);
        layout->setSpacing(spacing);
        for (QWidget *child : children) {
            child->setParent(box);
            layout->addWidget(child);
        }
        // A trailing stretch keeps children at their natural heights, packed at the top.
        layout->addStretch();
        return box;
    }

private:
    test::EnglishTexts m_englishTexts;
};

// A file-local shorthand that takes a plain Latin-1 key, as the string literals in this file are
// written.
QString tr(const char *key)
{
    return kelvora::tr(QString::fromLatin1(key));
}

// A list screen as the board list's is made: its title taken again on a language change.
class ListScreenLike final : public BasePrimaryScreen {
public:
    // The base screen gets the app bar with the title translated once at construction, the list as
    // its body, and a top inset of 16 with none at the sides.
    explicit ListScreenLike(QWidget *list)
        : BasePrimaryScreen(new BasePrimaryAppBar(tr(titleKey), true), list, QMargins(0, 16, 0, 0))
    {
    }

protected:
    void changeEvent(QEvent *event) override
    {
        BasePrimaryScreen::changeEvent(event);
        // The base class handles the event first. The title is then read again from its key, since
        // the app bar was given text, not the key.
        if (event->type() == QEvent::LanguageChange)
            appBar()->setTitle(tr(titleKey));
    }

private:
    static constexpr const char *titleKey = "features.control_boards_entries.presentation.screens.list.title";
};

QWidget *homeScreen()
{
    // A fake connectivity source that reports a Wi-Fi connection, and a callback that always
    // returns true.
    return new HomeScreen(std::make_shared<test::FakeConnectivitySource>(QList<ConnectionKind>{ConnectionKind::wifi}),
                          [] { return true; });
}

void closePopups(AppRouter &)
{
    // Closing the active popup can reveal another one beneath it, so the loop continues until none
    // is active.
    while (QWidget *popup = QApplication::activePopupWidget())
        popup->close();
}

TEST_F(KitGalleryTest, ControlsRenderToPictures)
{
    render({
        {QStringLiteral("buttons"),
         [](QWidget *parent) {
             // One button in each state: enabled, loading, disabled, busy, and a FAB with a label.
             auto *loading = new CustomPrimaryButton(QStringLiteral("Sign in"));
             loading->setLoading(true);
             auto *unavailable = new CustomPrimaryButton(QStringLiteral("Write"));
             unavailable->setEnabled(false);
             auto *disabled =
                 new CustomElevatedButton(QStringLiteral("Diagnostics"), QColor::fromRgba(0xFFFCEEC6),
                                          QColor::fromRgba(0xFFF3BB1C), IconSpec{AppIcon::Settings, 24, QColor()});
             disabled->setEnabled(false);
             auto *busy = new CustomElevatedButton(QStringLiteral("Write on device"), QColor::fromRgba(0xFFCEEFCE),
                                                   QColor::fromRgba(0xFF2D912C));
             busy->setLoading(true);
             auto *fab = new CustomFAB(CustomFABType::large, AppIcon::Edit, QColor::fromRgba(0xFFE8E8E8),
                                       QColor::fromRgba(0x801E1D1C));
             fab->setLabel(QStringLiteral("Edit"), TextStyles::bodyHeavy.font(), QColor::fromRgba(0x801E1D1C));
             auto *smallLoading = new CustomSmallButton(AppIcon::Add, QColor::fromRgba(0x1ADD052B),
                                                        QColor::fromRgba(0xFFDD052B), QStringLiteral("Add"));
             smallLoading->setLoading(true);
             auto *saving = new CustomActionButton(tr("miscellaneous.buttons.save"));
             saving->setLoading(true);
             // The full-width buttons must span the 16 px-inset column; the small buttons and FABs
             // keep their own widths.
             return column(
                 parent,
                 {fullWidth(new CustomPrimaryButton(QStringLiteral("Sign in"))), fullWidth(loading),
                  fullWidth(unavailable),
                  fullWidth(new CustomElevatedButton(QStringLiteral("Load configuration"), QColor::fromRgba(0xFFCCECF8),
                                                     QColor::fromRgba(0xFF33B5E5),
                                                     IconSpec{AppIcon::Add, 24, QColor::fromRgba(0xFF33B5E5)})),
                  fullWidth(disabled), fullWidth(busy),
                  new CustomSmallButton(AppIcon::Add, QColor::fromRgba(0x1ADD052B), QColor::fromRgba(0xFFDD052B),
                                        QStringLiteral("Add")),
                  smallLoading,
                  new CustomSmallButton(AppIcon::Delete, QColor::fromRgba(0xFFFBCDCD), QColor::fromRgba(0xFFF03738)),
                  new CustomActionButton(tr("miscellaneous.buttons.save")), saving, fab,
                  new CustomFAB(CustomFABType::small, AppIcon::Delete, QColor::fromRgba(0xFFFBCDCD),
                                QColor::fromRgba(0xFFF03738))});
         }},
        // One form, one label style: every caption above its input.
        {QStringLiteral("fields"),
         [](QWidget *parent) {
             // validate() on an empty required field makes the field show its error before the
             // picture.
             auto *withError = new CustomTextField(QStringLiteral("name"));
             withError->setValidator(Validators::required(QStringLiteral("Name is required")));
             withError->validate();
             auto *password = new CustomTextField(QStringLiteral("password"), QStringLiteral("secret"));
             password->setObscureText(true);
             // The eye icon as a suffix inside the obscured field.
             password->setSuffix(new IconView(AppIcon::Eye, 24, QColor::fromRgba(0xFF91979D)));
             auto *email = new CustomTextField(QStringLiteral("email"), QStringLiteral("tech@example.com"));
             auto *disabled = new CustomTextField(QStringLiteral("city"), QStringLiteral("Milano"));
             disabled->setEnabled(false);
             // The password field's LabeledField gets 8 as its last argument, unlike the other
             // labeled fields.
             return column(parent, {fullWidth(new LabeledField(QStringLiteral("Name"), withError)),
                                    fullWidth(new LabeledField(QStringLiteral("Password"), password, nullptr, 8)),
                                    fullWidth(new LabeledField(QStringLiteral("E-mail"), email)),
                                    fullWidth(new LabeledField(QStringLiteral("City"), disabled)),
                                    fullWidth(new LabeledField(
                                        QStringLiteral("Data type"),
                                        new CustomDropdownField(QStringLiteral("type"),
                                                                {{QVariant(), QStringLiteral("Select")},
                                                                 {QStringLiteral("byte"), QStringLiteral("Byte")}}))),
                                    new CustomCheckboxField(QStringLiteral("terms"),
                                                            QStringLiteral("I accept the terms of use"), true),
                                    new LabeledText(QStringLiteral("Firmware"), QStringLiteral("1.4.2"))});
         }},
        // The list filter: its label inside the outline, floating onto it once there is text.
        {QStringLiteral("search"),
         [](QWidget *parent) {
             // Both controllers are owned by the page, so they outlive the search fields that use
             // them.
             auto *empty = new TextController(QString(), parent);
             auto *typed = new TextController(QStringLiteral("Gate"), parent);
             // One empty field and one with "Gate" typed, showing both positions of the label.
             return column(parent, {fullWidth(new SearchField(empty, tr("miscellaneous.texts.search"))),
                                    fullWidth(new SearchField(typed, tr("miscellaneous.texts.search")))});
         }},
        {QStringLiteral("controls"),
         [](QWidget *parent) {
             auto *focused = new CustomSlider(0, 10, 7);
             auto *off = new CustomSwitch(false);
             off->setEnabled(false);
             // Deferred to the event loop, which first runs after the page is shown, so the
             // slider's child named "slider" takes keyboard focus in a visible window and is drawn
             // focused.
             QTimer::singleShot(0, focused, [focused] {
                 focused->findChild<QWidget *>(QStringLiteral("slider"))->setFocus(Qt::TabFocusReason);
             });
             return column(parent,
                           {new CustomSlider(0, 10, 4), focused, new CustomSwitch(true), new CustomSwitch(false), off,
                            new CustomPopupMenu({{AppIcon::Wrench, QStringLiteral("Advanced mode"), {}}})});
         }},
    });
}

TEST_F(KitGalleryTest, FeedbackAndListsRenderToPictures)
{
    render({
        {
            QStringLiteral("toasts"),
            [](QWidget *parent) {
                // The page is sized from its layout, so the box's minimum height is what makes
                // room for the four toasts the layer stacks over it.
                auto *box = new QWidget(parent);
                box->setMinimumHeight(440);
                ToastLayer *layer = ToastLayer::of(box);
                // One toast of each type, with keyed titles and messages to prove they render
                // translated.
                layer->add(ToastType::error, tr("miscellaneous.toasts.error.title"), tr("failures.unknown"));
                layer->add(ToastType::success, tr("miscellaneous.toasts.success.title"), QStringLiteral("Board saved"));
                layer->add(ToastType::info, QStringLiteral("Info"), QStringLiteral("A message"));
                layer->add(ToastType::warning, tr("miscellaneous.toasts.warning.title"),
                           tr("failures.bluetooth_not_available"));
                return box;
            },
        },
        {QStringLiteral("alert_retry"),
         [](QWidget *parent) {
             // A CustomAlert and a RetryError whose retry does nothing; both must span the column.
             return column(parent,
                           {fullWidth(new CustomAlert(QStringLiteral("Memory full"),
                                                      QStringLiteral("Remove a remote before adding another one."))),
                            fullWidth(new RetryError(tr("failures.unknown"), [] {}))});
         }},
        {QStringLiteral("lists"),
         [](QWidget *parent) {
             // Three rows: an icon row, a row with an SVG picture and a subtitle, and a disabled
             // row. A one-row list built with a different set of arguments follows.
             ActionListItem home;
             home.icon = AppIcon::Link;
             home.title = tr("core.presentation.widgets.custom_menu.text.home_page");
             ActionListItem boards;
             // The picture is built through a factory with the parent it is given, so the list
             // decides where the SVG lives.
             boards.picture = [](QWidget *p) {
                 return new SvgPicture(SvgPicture::assetResource(QStringLiteral("assets/icons/board.svg")),
                                       QSize(24, 24), {}, p);
             };
             boards.title = tr("core.presentation.widgets.custom_menu.text.control_boards");
             boards.subtitle = QStringLiteral("Saved entries");
             ActionListItem off;
             off.icon = AppIcon::MemoryCard;
             off.title = QStringLiteral("Disabled row");
             off.enabled = false;
             ActionListItem dotted;
             dotted.title = QStringLiteral("Dotted list row");
             return column(
                 parent,
                 {fullWidth(new ActionList({home, boards, off})),
                  fullWidth(new ActionList({dotted}, std::nullopt, true)),
                  fullWidth(new SummaryCard({{QStringLiteral("Model"), QStringLiteral("Board 24V"), {}},
                                             {QStringLiteral("Address"),
                                              QStringLiteral("A long address that wraps onto a second line"),
                                              {}}})),
                  fullWidth(new ControlBoardCard(QStringLiteral("Main gate"), QStringLiteral("Board 24V"),
                                                 QStringLiteral("Via Roma 1, Milano"))),
                  fullWidth(new ControlBoardCard(
                      QStringLiteral("Garage door with a very long name that the card cuts after two lines"),
                      QStringLiteral("Board 230V"), QStringLiteral("Via Po 2"), true)),
                  new Breadcrumb({QStringLiteral("firmware"), QStringLiteral("boards"), QStringLiteral("v2")})});
         }},
        {QStringLiteral("progress"),
         [](QWidget *parent) {
             // A determinate ring at 0.42 and an indeterminate one, 32 px apart.
             auto *box = column(
                 parent,
                 {new CustomCircularProgressIndicator(false, 0.42, 42), new CustomCircularProgressIndicator(true)}, 32);
             // Each ring is centred horizontally in the column instead of keeping the layout's
             // default alignment.
             for (QWidget *ring : box->findChildren<CustomCircularProgressIndicator *>())
                 box->layout()->setAlignment(ring, Qt::AlignHCenter);
             return box;
         }},
        // Edge to edge as on the list screens, the list keeping the screen's insets.
        {QStringLiteral("paged_list"),
         [](QWidget *parent) {
             // A paging controller whose first request carries page key 1.
             auto *controller = new PagingController<QString>(1, parent);
             auto delegate = std::make_shared<StandardPagedChildBuilderDelegate<QString>>(
                 [](QWidget *p, const QString &value, int index) {
                     return new ControlBoardCard(value, QStringLiteral("Board 24V"), QStringLiteral("Via Roma"),
                                                 index == 1, p);
                 },
                 tr("miscellaneous.lists.no_items_found"), [] {});
             // Every page request is answered with two boards and the next key one above the
             // request's key, so the list can keep asking for pages.
             QObject::connect(controller, &PagingControllerBase::pageRequested, parent,
                              [controller](const PageRequest &request) {
                                  controller->appendPage(request, {QStringLiteral("Gate 1"), QStringLiteral("Gate 2")},
                                                         request.pageKey + 1);
                              });
             // Fixed at 400 px, a height that can leave room for more than one loaded page.
             auto *list = new PagedItemList(controller, delegate, parent);
             list->setSpacing(8);
             list->setPadding(QMargins(16, 16, 16, 16));
             return list;
         },
         400},
        {QStringLiteral("paged_list_states"),
         [](QWidget *parent) {
             // Builds one list that stays in the wanted paging state by how its page requests are
             // answered.
             auto retryOnly = [parent](PagingStatus wanted) {
                 auto *controller = new PagingController<QString>(1, parent);
                 auto delegate = std::make_shared<StandardPagedChildBuilderDelegate<QString>>(
                     [](QWidget *p, const QString &value, int) { return new QLabel(value, p); },
                     tr("miscellaneous.lists.no_items_found"), [] {});
                 QObject::connect(controller, &PagingControllerBase::pageRequested, parent,
                                  [controller, wanted](const PageRequest &request) {
                                      // A first-page error comes from setError with a failure.
                                      if (wanted == PagingStatus::firstPageError)
                                          controller->setError(
                                              request, std::make_shared<UnknownFailure>(QStringLiteral("down")));
                                      else if (wanted == PagingStatus::noItemsFound)
                                          controller->appendLastPage(request, {});
                                  });
                 auto *list = new PagedItemList(controller, delegate, parent);
                 list->setMinimumHeight(200);
                 return list;
             };
             // Loading: the handler never answers, so the first request stays pending. No items:
             // an empty last page answers the first request.
             return column(parent, {retryOnly(PagingStatus::loadingFirstPage), retryOnly(PagingStatus::firstPageError),
                                    retryOnly(PagingStatus::noItemsFound)});
         }},
        // The page of a route that can not be opened, with its retry.
        {QStringLiteral("route_error"),
         [](QWidget *parent) {
             // The keys are passed untranslated; the view must show their translations, or
             // pictureFaults reports the raw key.
             return new RouteErrorView(
                 QStringLiteral("miscellaneous.errors.navigation_failed.title"), QStringLiteral("failures.unknown"), {},
                 [] {}, parent);
         },
         400},
    });
}

TEST_F(KitGalleryTest, ScreensRenderToPictures)
{
    // A card with a fixed model and address; only the title varies between screens.
    const auto card = [](const QString &title) {
        return new ControlBoardCard(title, QStringLiteral("Board 24V"), QStringLiteral("Via Roma 1"));
    };
    renderScreens({
        {QStringLiteral("primary_screen"),
         [card] {
             // As the list screens: no insets, the column keeps them.
             return new BasePrimaryScreen(
                 new BasePrimaryAppBar(tr("core.presentation.widgets.custom_menu.text.control_boards")),
                 column(nullptr, {card(QStringLiteral("Main gate")), card(QStringLiteral("Garage"))}));
         },
         true},
        // The longest title the bar takes: two lines.
        {QStringLiteral("primary_screen_long_title"),
         [card] {
             // A title long enough to fill the bar's two lines at the narrow width.
             return new BasePrimaryScreen(new BasePrimaryAppBar(QStringLiteral("Saved control boards of the site")),
                                          card(QStringLiteral("Main gate")), QMargins(16, 16, 16, 16));
         },
         true},
        {QStringLiteral("secondary_screen"),
         [] {
             // The FAB is passed to the secondary screen along with its app bar, heading and body.
             auto *fab = new CustomFAB(CustomFABType::large, AppIcon::Edit, QColor::fromRgba(0xFFE8E8E8),
                                       QColor::fromRgba(0x801E1D1C));
             fab->setLabel(QStringLiteral("Edit"), TextStyles::bodyHeavy.font(), QColor::fromRgba(0x801E1D1C));
             return new BaseSecondaryScreen(
                 new BaseSecondaryAppBar(true, new CustomActionButton(tr("miscellaneous.buttons.save"))),
                 new BaseHeading(QStringLiteral("Firmware"), QStringLiteral("Choose a folder"),
                                 new Breadcrumb({QStringLiteral("firmware"), QStringLiteral("boards")})),
                 new SummaryCard({{QStringLiteral("Model"), QStringLiteral("Board 24V"), {}}}), fab, true);
         }},
        {QStringLiteral("loading_screen"),
         [] {
             // A loading screen with a centred heading and a determinate ring.
             return new BaseLoadingScreen(new BaseSecondaryAppBar(false),
                                          new BaseHeading(QStringLiteral("Uploading"),
                                                          QStringLiteral("Keep the board on"), nullptr,
                                                          Qt::AlignHCenter),
                                          new CustomCircularProgressIndicator(false, 0.42, 42));
         }},
        {QStringLiteral("menu"),
         [] {
             // Opening the menu adds a modal layer, which renderScreens waits for before the
             // picture.
             return new BasePrimaryScreen(
                 new BasePrimaryAppBar(tr("core.presentation.widgets.custom_menu.text.home_page")), new QWidget,
                 QMargins(16, 16, 16, 16));
         },
         true, [](AppRouter &router) { runDetached(CustomMenu::show(router.currentScreen())); }},
        {QStringLiteral("dialog"),
         [] {
             return new BaseSecondaryScreen(new BaseSecondaryAppBar(true),
                                            new BaseHeading(QStringLiteral("Edit board")), new QWidget);
         },
         false,
         [](AppRouter &router) {
             // The screen pointer is passed as a coroutine parameter rather than captured:
             // parameters are copied into the coroutine frame, while the temporary lambda and its
             // captures are gone after the first suspension.
             runDetached([](QPointer<QWidget> context) -> QCoro::Task<> {
                 co_await ConfirmDialog::show(context, QStringLiteral("miscellaneous.dialogs.confirm.title"),
                                              QStringLiteral("miscellaneous.dialogs.confirm.subtitle.unsaved_changes"),
                                              QStringLiteral("miscellaneous.buttons.confirm"),
                                              QStringLiteral("miscellaneous.buttons.back"));
             }(router.currentScreen()));
         }},
        {QStringLiteral("pin_sheet"),
         [] {
             return new BaseSecondaryScreen(new BaseSecondaryAppBar(true), new BaseHeading(QStringLiteral("Board")),
                                            new QWidget);
         },
         false,
         [](AppRouter &router) {
             // The sheet is opened on the current screen, then found under the router's view to
             // type into.
             PasswordBottomSheet::show(
                 router.currentScreen(), tr("core.presentation.widgets.password_bottom_sheet.error"), {},
                 QStringLiteral("123456"), tr("core.presentation.widgets.password_bottom_sheet.subtitle"),
                 tr("core.presentation.widgets.password_bottom_sheet.title"));
             auto *sheet = router.view()->findChild<PasswordBottomSheet *>();
             // Five characters typed and Return pressed, so the picture shows the sheet after a
             // submitted entry.
             QTest::keyClicks(sheet->pinField(), QStringLiteral("12345"));
             QTest::keyClick(sheet->pinField(), Qt::Key_Return);
         }},
        {QStringLiteral("splash"), [] { return new SplashScreen; }, true},
        {QStringLiteral("home"), [] { return homeScreen(); }, true},
        // A card held down: still a white card, its shadow under it.
        {QStringLiteral("home_pressed"), [] { return homeScreen(); }, true,
         [](AppRouter &router) {
             // The card named "internetCard" is held with the mouse button down while the picture
             // is taken.
             auto *card = router.currentScreen()->findChild<HomeCard *>(QStringLiteral("internetCard"));
             QTest::mousePress(card, Qt::LeftButton, {}, card->rect().center());
         },
         false,
         [](AppRouter &router) {
             auto *card = router.currentScreen()->findChild<HomeCard *>(QStringLiteral("internetCard"));
             // The release happens at (-4, -4), outside the card's rect, so the press ends away
             // from the card.
             QTest::mouseRelease(card, Qt::LeftButton, {}, QPoint(-4, -4));
         }},
        // As the board summary's bar: back arrow, and the overflow menu at the right end, open.
        {QStringLiteral("overflow_menu"),
         [] {
             // The popup menu is given as the bar's action, so it sits at the bar's right end.
             return new BaseSecondaryScreen(
                 new BaseSecondaryAppBar(true,
                                         new CustomPopupMenu({{AppIcon::Wrench, QStringLiteral("Advanced mode"), {}}})),
                 new BaseHeading(QStringLiteral("Control board")),
                 new SummaryCard({{QStringLiteral("Model"), QStringLiteral("Board 24V"), {}}}));
         },
         false, [](AppRouter &router) { router.currentScreen()->findChild<CustomPopupMenu *>()->open(); }, false,
         closePopups},
        // The memory-lock choice near the bottom of a window, its list open.
        {QStringLiteral("lock_choice"),
         [] {
             // A stretch above the field pushes it to the bottom of the body, so its list opens
             // near the window's lower edge.
             auto *body = new QWidget;
             auto *column = new QVBoxLayout(body);
             column->setContentsMargins(0, 0, 0, 0);
             column->addStretch();
             column->addWidget(new LabeledField(
                 QStringLiteral("Memory lock"),
                 new CustomDropdownField(
                     QStringLiteral("lock_status"),
                     {{0, QStringLiteral("No change")}, {1, QStringLiteral("Lock")}, {2, QStringLiteral("Unlock")}}, 0),
                 nullptr, 8));
             // Opening the list with showPopup makes popupFaults check that it stays within the
             // window.
             return new BaseSecondaryScreen(new BaseSecondaryAppBar(true), new BaseHeading(QStringLiteral("Memory")),
                                            body);
         },
         false, [](AppRouter &router) { router.currentScreen()->findChild<QComboBox *>()->showPopup(); }, false,
         closePopups},
    });
}

// Held down, a home card keeps its white surface (a see-through one shows the
// page behind and casts its shadow on its own texts) and shades it.
TEST_F(KitGalleryTest, APressedHomeCardStaysAWhiteCardAndShadesIt)
{
    // A mid-grey page, so a card that let the page show through would read far darker than white.
    QWidget page;
    page.setObjectName(QStringLiteral("page"));
    page.setAttribute(Qt::WA_StyledBackground);
    page.setStyleSheet(QStringLiteral("QWidget#page { background: #808080; }"));
    auto *card = new HomeCard(QStringLiteral("Internet"), QStringLiteral("Boards behind a gateway"),
                              HomeCard::Icon::globe, {}, &page);
    card->setGeometry(20, 20, 350, 120);
    page.resize(390, 160);
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
    // A point 8 px in from the card's right edge, halfway down, expected to be plain card surface.
    const QPoint blank(card->width() - 8, card->height() / 2);
    // The grey level of that pixel in a fresh grab of the card.
    const auto shade = [&] { return qGray(card->grab().toImage().pixel(blank)); };
    const int released = shade();
    QTest::mousePress(card, Qt::LeftButton, {}, card->rect().center());
    const int pressed = shade();
    QTest::mouseRelease(card, Qt::LeftButton, {}, QPoint(-4, -4));
    // Released, the surface must be pure white.
    EXPECT_EQ(released, 255);
    // Pressed, it stays above 200, far from the page's grey, which is near 128.
    EXPECT_GT(pressed, 200) << "the page shows through the card";
    // Pressed, it must be darker than released, so the press is visible.
    EXPECT_LT(pressed, released) << "no sign of the press";
}

// A language change reaches every screen of the stack, those under the top too, and the open
// menu: none keeps a text of the old language.
TEST_F(KitGalleryTest, ALanguageSwitchWithScreensStackedLeavesNoTextOfTheOldLanguage)
{
    // The Italian table is loaded first, so the stack is built in Italian.
    Translations::instance().setTable(QStringLiteral("it"), test::bundledTable(QStringLiteral("it")));
    AppRouter::Options options = test::routerOptions();
    options.animated = false;
    options.screens.insert(HomeRoute::name, [](const PageRouteInfo &) { return homeScreen(); });
    // The list route's screen is built as in the application, over a list whose loader returns no
    // entries.
    options.screens.insert(ControlBoardsEntriesListRoute::name, [](const PageRouteInfo &) -> QWidget * {
        // The board list's screen as it is made, over an empty list.
        auto *list = new ControlBoardEntryList(
            [](int, QString) -> QCoro::Task<QList<ControlBoardEntrySimple>> { co_return {}; });
        return new ListScreenLike(list);
    });
    // The top screen holds a slider and a retry error, whose texts must also switch.
    options.screens.insert(SettingsRoute::name, [](const PageRouteInfo &) -> QWidget * {
        auto *body = new QWidget;
        auto *column = new QVBoxLayout(body);
        column->addWidget(new CustomSlider(0, 10, 4));
        column->addWidget(new RetryError(QStringLiteral("-"), [] {}));
        return new BaseSecondaryScreen(new BaseSecondaryAppBar(true), new BaseHeading(QStringLiteral("-")), body);
    });
    AppRouter router(options);
    router.view()->resize(narrowWidth, windowHeight);
    router.view()->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(router.view()));
    // Three screens stacked, so two of them are under the top one when the language changes.
    router.replaceAll({HomeRoute(), ControlBoardsEntriesListRoute(), SettingsRoute()});
    ASSERT_TRUE(waitUntil([&] { return router.isIdle() && router.stackRouteNames().size() == 3; }));
    // The menu is opened over the whole stack and must switch its texts too.
    runDetached(CustomMenu::show(router.currentScreen()));
    ASSERT_TRUE(waitUntil([&] { return router.view()->topModal() != nullptr; }));

    // Italian texts that English words differently. Texts the two languages share are never
    // reported.
    const QSet<QString> italianOnly = wordedOnlyIn(QStringLiteral("it"), QStringLiteral("en"));
    // Proves the check sees Italian texts before the switch, so an empty result afterwards means
    // something.
    ASSERT_FALSE(oldLanguageFaults(router.view(), italianOnly).isEmpty()) << "the stack shows Italian before";
    // As the application switches: the new table in place, then every open widget told.
    Translations::instance().setTable(QStringLiteral("en"), test::bundledTable(QStringLiteral("en")));
    // Called after the English table is in place, so rebuilt widgets read English texts.
    rebuildAllChildren(router.view());
    const QStringList faults = oldLanguageFaults(router.view(), italianOnly);
    EXPECT_TRUE(faults.isEmpty()) << listed(faults).toStdString();
    ASSERT_TRUE(test::settleForPicture(router.view()));
    // The picture is saved after the checks, showing the switched stack with the menu open.
    save(router.view()->grab().toImage(), QStringLiteral("kit_language_switched.png"));
}

TEST_F(KitGalleryTest, LanguageScreenRendersToPicture)
{
    // A local double of the cloud service, seeded with five offered locales of which Italian is
    // the default.
    test::CloudDouble cloud;
    ASSERT_TRUE(cloud.start());
    QJsonArray offered;
    for (const auto &[code, name] :
         {std::pair{"it", "Italiano"}, std::pair{"en", "English"}, std::pair{"de", "Deutsch"},
          std::pair{"fr", "Français"}, std::pair{"pt", "Português"}})
        offered.append(QJsonObject{{"code", code}, {"name", name}, {"isDefault", QLatin1String(code) == "it"}});
    cloud.state().seed(QJsonObject{{"locales", offered}});
    auto client = std::make_shared<ApiClient>();
    // The client talks to the double's base URL.
    client->configure(cloud.baseUrl());
    auto cache = std::make_shared<TranslationCacheService>(tempPath("translations"));
    auto locales = std::make_shared<LocaleService>(cache, client);
    // The locales are fetched and cached before the screen is built, so its list is filled from
    // the start.
    test::runTask(locales->refreshLocales());
    // Italian is stored as the chosen locale before the localization layer starts.
    PreferencesStore::platform()->setString(PreferenceKeys::locale, QStringLiteral("it"));
    LocalizationLayer layer(cache, client);
    layer.start();
    // The picture waits for the layer to finish loading its texts.
    ASSERT_TRUE(test::waitUntil([&] { return layer.isLoaded(); }));

    auto online = std::make_shared<test::FakeConnectivitySource>(QList<ConnectionKind>{ConnectionKind::wifi});
    // A 600 px page; the cubit combines the locale service with an online connectivity source.
    render({{QStringLiteral("locale_screen"),
             [online, locales](QWidget *parent) { return new LocaleScreen(new LocaleCubit(locales, online), parent); },
             600}});
    Env::clear();
}

// The checks behind every picture catch what they are for.
TEST_F(KitGalleryTest, PictureChecksCatchKeysCutTextsAndStrayElements)
{
    QWidget page;
    page.resize(200, 200);
    // Each child below is set up to trip exactly one kind of fault.
    auto *key = new QLabel(QStringLiteral("miscellaneous.buttons.retry"), &page);
    key->setGeometry(0, 0, 200, 30);
    // 60 px is too narrow for this text, and the label does not wrap.
    auto *cut = new QLabel(QStringLiteral("A sentence far too long for a narrow label"), &page);
    cut->setGeometry(0, 40, 60, 30);
    // Wraps, but 20 px holds only about one line, so the label is cut at the bottom.
    auto *wrapped = new QLabel(QStringLiteral("A sentence that wraps onto several lines"), &page);
    wrapped->setWordWrap(true);
    wrapped->setGeometry(0, 80, 60, 20);
    auto *stray = new QWidget(&page);
    // Reaches to 219 in both directions inside a 200 × 200 page.
    stray->setGeometry(180, 180, 40, 40);
    // A real spinner must pass the arc check, showing that drawsAnArc does not flag correct
    // spinners.
    auto *tick = new Spinner(36, 4, Qt::red, &page);
    tick->move(100, 100);
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
    const QString faults = listed(pictureFaults(&page));
    for (const char *expected : {"shows the raw key miscellaneous.buttons.retry", "cuts its text instead of wrapping",
                                 "is cut at the bottom", "lies outside its parent"})
        EXPECT_TRUE(faults.contains(QLatin1String(expected))) << expected << "\n" << faults.toStdString();
    EXPECT_FALSE(faults.contains(QLatin1String("drawn as a tick"))) << faults.toStdString();

    // A menu that opens past the window's right edge.
    QMenu menu;
    menu.addAction(QStringLiteral("Advanced mode"));
    // Opens 20 px from the page's right edge, so a menu wider than that reaches past it.
    menu.popup(page.mapToGlobal(QPoint(page.width() - 20, 20)));
    ASSERT_TRUE(waitUntil([&] { return menu.isVisible(); }));
    EXPECT_TRUE(listed(popupFaults(&page)).contains(QLatin1String("opens outside the window")));
    menu.close();
    // Once the menu is closed it is no longer a visible popup, and no fault remains.
    EXPECT_TRUE(popupFaults(&page).isEmpty());
}

} // namespace
} // namespace kelvora
