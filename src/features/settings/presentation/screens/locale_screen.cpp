/*
 * Shows the languages held by a LocaleCubit and turns a tap on a row into the cubit's select. The
 * constructor builds an empty label and a scroll area. It then connects the cubit's stateChanged
 * to render, finished to closing the screen, and failed to an error toast, and asks the cubit to
 * load. On each state change, render rebuilds every row from the state: the current language gets
 * a check, and the one being switched to gets a spinner. m_focusAfterRender carries keyboard focus
 * across those rebuilds. A language change event retranslates the texts and has the cubit refresh
 * the current mark.
 */
#include "features/settings/presentation/screens/locale_screen.h"

#include <QApplication>
#include <QEvent>
#include <QHash>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

#include "core/extensions/string_extensions.h"
#include "core/localization/translations.h"
#include "core/presentation/base/locale.h"
#include "core/presentation/widgets/action_list.h"
#include "core/presentation/widgets/base_heading.h"
#include "core/presentation/widgets/base_secondary_app_bar.h"
#include "core/presentation/widgets/icon_view.h"
#include "core/presentation/widgets/kit_painting.h"
#include "core/presentation/widgets/spinner.h"
#include "core/presentation/widgets/toast.h"
#include "core/routing/app_router.h"
#include "core/theme/text_styles.h"
#include "features/settings/bloc/locale_cubit.h"

namespace kelvora {

namespace {

// These keys are looked up again by retranslate on each language change.
const QString titleKey = QStringLiteral("features.settings.presentation.screens.locale.title");
const QString subtitleKey = QStringLiteral("features.settings.presentation.screens.locale.subtitle");
const QString emptyKey = QStringLiteral("features.settings.presentation.screens.locale.empty");
// One ARGB value, shared by the switch spinner and the current-language check.
constexpr quint32 red = 0xFFDD052B;

// Languages whose region is not their own code in upper case.
const QHash<QString, QString> &regions()
{
    // Function-local static: built on the first call, then shared by every later call.
    static const QHash<QString, QString> table{
        {QStringLiteral("ar"), QStringLiteral("SA")}, {QStringLiteral("bg"), QStringLiteral("BG")},
        {QStringLiteral("cs"), QStringLiteral("CZ")}, {QStringLiteral("da"), QStringLiteral("DK")},
        {QStringLiteral("de"), QStringLiteral("DE")}, {QStringLiteral("el"), QStringLiteral("GR")},
        {QStringLiteral("en"), QStringLiteral("GB")}, {QStringLiteral("es"), QStringLiteral("ES")},
        {QStringLiteral("fi"), QStringLiteral("FI")}, {QStringLiteral("fr"), QStringLiteral("FR")},
        {QStringLiteral("hr"), QStringLiteral("HR")}, {QStringLiteral("hu"), QStringLiteral("HU")},
        {QStringLiteral("it"), QStringLiteral("IT")}, {QStringLiteral("ja"), QStringLiteral("JP")},
        {QStringLiteral("ko"), QStringLiteral("KR")}, {QStringLiteral("nb"), QStringLiteral("NO")},
        {QStringLiteral("nl"), QStringLiteral("NL")}, {QStringLiteral("uk"), QStringLiteral("UA")},
        {QStringLiteral("pl"), QStringLiteral("PL")}, {QStringLiteral("pt"), QStringLiteral("PT")},
        {QStringLiteral("ro"), QStringLiteral("RO")}, {QStringLiteral("ru"), QStringLiteral("RU")},
        {QStringLiteral("sk"), QStringLiteral("SK")}, {QStringLiteral("sl"), QStringLiteral("SI")},
        {QStringLiteral("sv"), QStringLiteral("SE")}, {QStringLiteral("tr"), QStringLiteral("TR")},
        {QStringLiteral("zh"), QStringLiteral("CN")},
    };
    return table;
}

QWidget *flagLabel(const QString &code, QWidget *parent)
{
    // The flag is plain text, the symbol pair from flagOf, so its size is set through the font.
    auto *flag = new QLabel(LocaleScreen::flagOf(code), parent);
    flag->setObjectName(QStringLiteral("localeFlag"));
    QFont font = flag->font();
    font.setPixelSize(22);
    flag->setFont(font);
    // Clicks fall through to the row beneath, so tapping the flag taps the row.
    flag->setAttribute(Qt::WA_TransparentForMouseEvents);
    return flag;
}

} // namespace

LocaleScreen::LocaleScreen(LocaleCubit *cubit, QWidget *parent)
    : BaseSecondaryScreen(new BaseSecondaryAppBar(true),
                          new BaseHeading(kelvora::tr(titleKey), kelvora::tr(subtitleKey)), new QWidget, nullptr, true,
                          parent),
      m_cubit(cubit)
{
    // The cubit becomes this screen's QObject child and is deleted with it.
    m_cubit->setParent(this);
    setObjectName(QStringLiteral("localeScreen"));
    auto *column = new QVBoxLayout(body());
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    m_empty = new QLabel(body());
    m_empty->setObjectName(QStringLiteral("localeEmpty"));
    m_empty->setAlignment(Qt::AlignCenter);
    m_empty->setWordWrap(true);
    m_empty->setFont(TextStyles::subheaderLight.font());
    kit::setTextColor(m_empty, kit::argb(0xFF91979D));
    column->addWidget(m_empty, 1);

    m_scroll = new QScrollArea(body());
    m_scroll->setObjectName(QStringLiteral("localeScroll"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setFocusPolicy(Qt::NoFocus);
    column->addWidget(m_scroll, 1);

    // The first render runs before load, so the screen already shows whatever state the cubit
    // starts with.
    retranslate();
    render();

    connect(m_cubit, &LocaleCubit::stateChanged, this, &LocaleScreen::render);
    connect(m_cubit, &LocaleCubit::finished, this, [this](bool switched) {
        // The screens left open under this one show the new language.
        AppRouter *router = AppRouter::of(this);
        // Choosing the language already in force reports switched as false, and the screen only
        // closes.
        if (switched && router)
            rebuildAllChildren(router->view());
        close();
    });
    connect(m_cubit, &LocaleCubit::failed, this, &LocaleScreen::showFailure);
    // Called after the connections, so the states it produces reach render.
    m_cubit->load();
}

const QList<LocaleInfo> &LocaleScreen::shownLocales() const
{
    return m_cubit->state().locales;
}

const std::optional<QString> &LocaleScreen::switchingTo() const
{
    return m_cubit->state().switchingTo;
}

QString LocaleScreen::flagOf(const QString &code)
{
    // Only the part before the first '-' counts. For example, "en-US" gives "en", which the table
    // maps to "GB". A language missing from the table, such as "et", falls back to "ET".
    const QString language = code.section(QLatin1Char('-'), 0, 0).toLower();
    const QString region = regions().value(language, language.toUpper());
    QString flag;
    // Characters outside A–Z are skipped, so an empty or odd code can yield fewer than two
    // symbols, or none.
    for (const QChar letter : region) {
        if (letter < QLatin1Char('A') || letter > QLatin1Char('Z'))
            continue;
        // Adding 127397 moves 'A' (65) to U+1F1E6, the first regional indicator. "GB" becomes
        // U+1F1EC U+1F1E7. fromUcs4 is used because these code points lie outside the 16-bit
        // range.
        const char32_t symbol = letter.unicode() + 127397;
        flag += QString::fromUcs4(&symbol, 1);
    }
    return flag;
}

QString LocaleScreen::tileName(const QString &code)
{
    // For example, "de" gives "localeTile_de". render looks the row up by this name to give focus
    // back.
    return QStringLiteral("localeTile_") + code;
}

void LocaleScreen::select(const QString &code)
{
    // A focus target is recorded only when no switch is running. During a switch, the pending
    // target stays as it was.
    if (!switchingTo())
        m_focusAfterRender = tileName(code);
    m_cubit->select(code);
}

void LocaleScreen::showFailure(const QString &messageKey)
{
    // The cubit sends a translation key, and it is translated here at display time.
    CustomToast::show(ToastType::error, kelvora::tr(QStringLiteral("miscellaneous.toasts.error.title")),
                      kelvora::tr(messageKey));
}

void LocaleScreen::close()
{
    AppRouter *router = AppRouter::of(this);
    // Pops only when this screen is on top, so a late finished never pops a screen pushed over it.
    if (router && router->currentScreen() == this)
        router->pop();
}

void LocaleScreen::render()
{
    // The row that had the focus keeps it across the rebuild; the row of a
    // switch takes it back when the switch ends.
    QWidget *focus = QApplication::focusWidget();
    // Focus inside the old list is remembered by object name only when no target is pending. The
    // row of a switch keeps priority.
    if (m_focusAfterRender.isEmpty() && focus && m_list && m_list->isAncestorOf(focus))
        m_focusAfterRender = focus->objectName();

    const LocaleState &state = m_cubit->state();
    // The screen reports busy for as long as a switch runs.
    setBusy(state.switchingTo.has_value());
    QList<ActionListItem> items;
    for (const LocaleInfo &locale : state.locales) {
        ActionListItem item;
        item.objectName = tileName(locale.code);
        item.leading = [code = locale.code](QWidget *parent) { return flagLabel(code, parent); };
        item.title = locale.name;
        // An empty optional compares unequal, so with no switch no row counts as switching.
        const bool switching = state.switchingTo == locale.code;
        if (switching) {
            item.trailing = [](QWidget *parent) -> QWidget * {
                auto *spinner = new Spinner(16, 2, kit::argb(red), parent);
                spinner->setObjectName(QStringLiteral("localeSpinner"));
                spinner->setFixedSize(16, 16);
                return spinner;
            };
        } else if (locale.code == state.current) {
            item.trailing = [](QWidget *parent) -> QWidget * {
                auto *check = new IconView(AppIcon::Check, 20, kit::argb(red), parent);
                check->setObjectName(QStringLiteral("localeCurrent"));
                return check;
            };
        } else {
            // Rows that are neither switching nor current get a factory that makes no trailing
            // widget.
            item.trailing = [](QWidget *) -> QWidget * { return nullptr; };
        }
        item.enabled = !switching;
        // Taps go through this screen's select, so the focus target is set before the cubit hears
        // of it.
        item.onTap = [this, code = locale.code] { select(code); };
        items.append(item);
    }

    // The old rows go later: the tap that led here is still being delivered to one of them.
    if (QWidget *old = m_scroll->takeWidget()) {
        old->hide();
        old->deleteLater();
    }
    // Reset first: with no items it stays null, and the focus step below is skipped.
    m_list = nullptr;
    if (!items.isEmpty()) {
        auto *content = new QWidget;
        content->setObjectName(QStringLiteral("localeContent"));
        auto *column = new QVBoxLayout(content);
        column->setContentsMargins(0, 0, 0, 0);
        m_list = new ActionList(items, std::nullopt, false, content);
        m_list->setObjectName(QStringLiteral("localeList"));
        column->addWidget(m_list);
        column->addStretch();
        m_scroll->setWidget(content);
        // While a switch runs no other row takes a tap.
        if (isBusy()) {
            // Every tile is disabled, the current one included, until a state without a switch
            // rebuilds the list.
            for (ActionListTile *tile : m_list->tiles())
                tile->setEnabled(false);
        }
    }
    // Exactly one of the empty label and the scroll area is visible.
    m_empty->setVisible(items.isEmpty());
    m_scroll->setVisible(!items.isEmpty());

    if (m_list && !m_focusAfterRender.isEmpty()) {
        auto *tile = m_list->findChild<ActionListTile *>(m_focusAfterRender);
        // During a switch every tile is disabled, so the target is not met and stays pending. The
        // render after the switch ends re-enables the tile and gives it focus.
        if (tile && tile->isEnabled() && tile->focusPolicy() != Qt::NoFocus) {
            tile->setFocus(Qt::OtherFocusReason);
            m_scroll->ensureWidgetVisible(tile);
            m_focusAfterRender.clear();
        }
    }
    // Outside a switch, a target that found no usable tile is dropped, so it cannot carry over to
    // an unrelated later rebuild.
    if (!state.switchingTo)
        m_focusAfterRender.clear();
}

void LocaleScreen::retranslate()
{
    heading()->setTitle(kelvora::tr(titleKey));
    heading()->setSubtitle(kelvora::tr(subtitleKey));
    m_empty->setText(kelvora::tr(emptyKey));
}

void LocaleScreen::changeEvent(QEvent *event)
{
    // The base class handles the event first.
    BaseSecondaryScreen::changeEvent(event);
    if (event->type() == QEvent::LanguageChange) {
        // Heading and empty-label texts are set again from their keys.
        retranslate();
        m_cubit->refreshCurrent(); // the check mark follows the current language
    }
}

} // namespace kelvora
