/*
 * Shows the main screen of a board configuration. A stacked widget switches between a retry error,
 * a spinner and the content, by the orchestrator's readStatus. In the content, a part that depends
 * on the model (info card and menu) is rebuilt on every transition above four fixed buttons. Each
 * transition renders, then announces a finished write. Menu taps go through openMenuEntry, which
 * rebuilds the entries from the current state. The parameter entry picks a bank in the shared
 * document and returns to the first bank after the list closes; the firmware entry arms a fresh
 * read for when the user comes back.
 */
#include "features/control_boards_configuration/presentation/screens/control_boards_configuration_summary_screen.h"

#include <utility>

#include <QAction>
#include <QHBoxLayout>
#include <QMenu>
#include <QScopeGuard>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "core/config/running_build.h"
#include "core/extensions/string_extensions.h"
#include "core/presentation/widgets/action_list.h"
#include "core/presentation/widgets/base_heading.h"
#include "core/presentation/widgets/base_secondary_app_bar.h"
#include "core/presentation/widgets/custom_elevated_button.h"
#include "core/presentation/widgets/failure_toast.h"
#include "core/presentation/widgets/kit_painting.h"
#include "core/presentation/widgets/password_bottom_sheet.h"
#include "core/presentation/widgets/popup_menu.h"
#include "core/presentation/widgets/retry_error.h"
#include "core/presentation/widgets/spinner.h"
#include "core/presentation/widgets/toast.h"
#include "core/routing/app_router.h"
#include "core/utils/async.h"
#include "core/utils/failure_message.h"
#include "features/control_boards_configuration/presentation/widgets/summary_utils.h"
#include "features/control_boards_configuration/utils/board_configuration_document.h"
#include "features/firmware/presentation/firmware_routes.h"
#include "features/memory_configuration/presentation/memory_configuration_routes.h"

namespace kelvora {

namespace {

const QString summaryKey = QStringLiteral("features.control_boards_configuration.presentation.screens.summary.");
constexpr quint32 red = 0xFFDD052B;

// render and openMenuEntry both build the entries here, so position i in the shown menu and in the
// lookup name the same entry for the same state.
QList<SummaryMenuEntry> menuEntries(const BoardConfigurationOrchestratorState &state, const Eeprom &eeprom)
{
    // The earlier build offers no memory flow for a module that names no attachment.
    const bool withRemotes = runningBuildVariant() != BuildVariant::previous || !eeprom.isUnknown();
    return SummaryUtils::menuEntries(state.boardModel, withRemotes);
}

QString summaryText(const QString &key)
{
    return kelvora::tr(summaryKey + key);
}

// The icon is optional; when given, it is drawn at size 24 in the foreground colour.
CustomElevatedButton *button(const QString &key, quint32 background, quint32 foreground, std::optional<AppIcon> icon,
                             const QString &name)
{
    std::optional<IconSpec> spec;
    if (icon)
        spec = IconSpec{*icon, 24, kit::argb(foreground)};
    auto *b = new CustomElevatedButton(summaryText(key), kit::argb(background), kit::argb(foreground), spec);
    b->setObjectName(name);
    return b;
}

} // namespace

// The screen is passed in because this runs inside the base class initializer; it is used only
// inside the action, which runs after construction.
CustomPopupMenu *ControlBoardsConfigurationSummaryScreen::overflowMenu(ControlBoardsConfigurationSummaryScreen *screen)
{
    auto *menu = new CustomPopupMenu({{AppIcon::Wrench, summaryText(QStringLiteral("popup_menu.advanced_mode")),
                                       [screen] { screen->openAdvancedMode(); }}});
    menu->setObjectName(QStringLiteral("summaryPopupMenu"));
    return menu;
}

ControlBoardsConfigurationSummaryScreen::ControlBoardsConfigurationSummaryScreen(
    ControlBoardsConfigurationSummaryRouteArgs args, std::shared_ptr<BoardConfigurationFlow> flow, QWidget *parent)
    : BaseSecondaryScreen(new BaseSecondaryAppBar(true, args.boardInfo ? overflowMenu(this) : nullptr),
                          new BaseHeading(summaryText(QStringLiteral("title"))), new QWidget, nullptr, false, parent),
      m_args(std::move(args)), m_flow(std::move(flow)), m_bloc(m_flow->orchestrator())
{
    setObjectName(QStringLiteral("controlBoardsConfigurationSummaryScreen"));

    // qobject_cast gives null when no menu was made, which render checks.
    m_popup = qobject_cast<CustomPopupMenu *>(appBar()->trailing());

    auto *column = new QVBoxLayout(body());
    column->setContentsMargins(0, 0, 0, 0);
    m_pages = new QStackedWidget(body());
    column->addWidget(m_pages);

    // The message stays empty until render fills it from a failed read; retry asks for the
    // configuration again.
    m_retry = new RetryError(
        QString(), [this] { m_bloc->add(ConfigurationRequested{}); }, m_pages);
    m_retry->setObjectName(QStringLiteral("summaryRetry"));
    m_pages->addWidget(m_retry);

    m_loading = new QWidget(m_pages);
    auto *centre = new QVBoxLayout(m_loading);
    auto *spinner = new Spinner(40, 4, kit::argb(red), m_loading);
    spinner->setObjectName(QStringLiteral("summarySpinner"));
    centre->addWidget(spinner, 0, Qt::AlignCenter);
    m_pages->addWidget(m_loading);

    m_content = new QWidget(m_pages);
    auto *content = new QVBoxLayout(m_content);
    content->setContentsMargins(0, 0, 0, 0);
    content->setSpacing(16);
    m_scroll = new QScrollArea(m_content);
    m_scroll->setObjectName(QStringLiteral("summaryScroll"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    content->addWidget(m_scroll, 1);
    // The buttons scroll with the menu: a long menu is never hidden behind them nor cut above them.
    auto *scrolled = new QWidget;
    scrolled->setObjectName(QStringLiteral("summaryColumn"));
    auto *scrolledColumn = new QVBoxLayout(scrolled);
    scrolledColumn->setContentsMargins(0, 0, 0, 0);
    scrolledColumn->setSpacing(16);

    m_setPassword = button(QStringLiteral("button.set_password"), 0xFFFBCDCD, 0xFFF03738, std::nullopt,
                           QStringLiteral("summarySetPassword"));
    m_diagnostics = button(QStringLiteral("button.diagnostics"), 0xFFFCEEC6, 0xFFF3BB1C, std::nullopt,
                           QStringLiteral("summaryDiagnostics"));
    m_load = button(QStringLiteral("button.load_configuration"), 0xFFCCECF8, 0xFF33B5E5, AppIcon::Upload,
                    QStringLiteral("summaryLoad"));
    m_save = button(QStringLiteral("button.save_configuration"), 0xFFCEEFCE, 0xFF2D912C, AppIcon::Save,
                    QStringLiteral("summarySave"));
    auto *pair = new QHBoxLayout;
    pair->setSpacing(8);
    pair->addWidget(m_setPassword, 1);
    pair->addWidget(m_diagnostics, 1);
    scrolledColumn->addLayout(pair);
    scrolledColumn->addWidget(m_load);
    scrolledColumn->addWidget(m_save);
    scrolledColumn->addStretch();
    // This column is later looked up by render, which inserts the model part at its top.
    m_scroll->setWidget(scrolled);

    connect(m_setPassword, &QAbstractButton::clicked, this,
            [this] { push(ControlBoardsConfigurationSetPasswordRoute(m_flow->visit())); });
    connect(m_diagnostics, &QAbstractButton::clicked, this,
            [this] { push(ControlBoardsConfigurationDiagnosticsRoute(m_flow->visit())); });
    connect(m_load, &QAbstractButton::clicked, this, [this] {
        // With no board id known, the load route gets an empty string.
        push(ControlBoardsConfigurationLoadRoute(m_flow->visit(), m_bloc->state().boardId.value_or(QString())));
    });
    connect(m_save, &QAbstractButton::clicked, this,
            [this] { push(ControlBoardsConfigurationSaveRoute(m_flow->visit())); });
    m_pages->addWidget(m_content);

    // Render comes first, so the screen is in its new state before any toast appears.
    m_bloc->onTransition(this, [this](const auto &change) {
        render();
        announceWrite(change);
    });
    // Renders the state as it is before the request. An initial status shows the content page,
    // with the buttons disabled until a model exists.
    render();
    m_bloc->add(ConfigurationRequested{});
}

ControlBoardsConfigurationSummaryScreen::~ControlBoardsConfigurationSummaryScreen() = default;

QList<CustomElevatedButton *> ControlBoardsConfigurationSummaryScreen::buttons() const
{
    return {m_setPassword, m_diagnostics, m_load, m_save};
}

void ControlBoardsConfigurationSummaryScreen::push(PageRouteInfo route)
{
    if (AppRouter *router = AppRouter::of(this))
        router->push(std::move(route));
}

// Each read status chooses a page. An initial status shows the content, like success.
void ControlBoardsConfigurationSummaryScreen::render()
{
    const BoardConfigurationOrchestratorState &state = m_bloc->state();
    switch (state.readStatus) {
    case ConfigurationReadStatus::failure:
        m_retry->setMessage(failureMessage(state.error));
        m_pages->setCurrentWidget(m_retry);
        break;
    case ConfigurationReadStatus::loading:
        m_pages->setCurrentWidget(m_loading);
        break;
    case ConfigurationReadStatus::initial:
    case ConfigurationReadStatus::success:
        m_pages->setCurrentWidget(m_content);
        break;
    }

    // The card and menu follow the model, which only the configuration read sets.
    auto *scrolled = new QWidget;
    scrolled->setObjectName(QStringLiteral("summaryContent"));
    auto *column = new QVBoxLayout(scrolled);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    column->addWidget(SummaryUtils::buildInfo(m_args.boardInfo, state.boardModel, scrolled));
    QList<ActionListItem> items;
    const QList<SummaryMenuEntry> entries = menuEntries(state, m_args.eeprom);
    for (int i = 0; i < entries.size(); ++i) {
        ActionListItem item;
        item.title = entries[i].label;
        item.objectName = entries[i].objectName;
        // Only the position is captured; openMenuEntry looks the entry up again and checks bounds,
        // so a stale tap cannot index past a shorter list.
        item.onTap = [this, i] { openMenuEntry(i); };
        items.append(item);
    }
    m_menu = new ActionList(items, std::nullopt, false, scrolled);
    m_menu->setObjectName(QStringLiteral("summaryMenu"));
    column->addWidget(m_menu);
    // This is the column the constructor set on the scroll area's widget.
    auto *outer = static_cast<QVBoxLayout *>(m_scroll->widget()->layout());
    // Stores the new part and returns the previous one; the first render has none to remove.
    if (QWidget *old = std::exchange(m_shownModel, scrolled)) {
        // The tap that led here may still be delivered to one of its rows.
        outer->removeWidget(old);
        old->hide();
        old->deleteLater();
    }
    // Inserted at index 0, so the card and menu stay above the fixed buttons.
    outer->insertWidget(0, scrolled);
    // Shown now, not on the layout's later show: laid out a moment without it, the column
    // would shrink and the scroll position would fall back to the top.
    scrolled->show();

    const bool hasModel = state.boardModel.has_value();
    // Every button needs a board model, and with none they stay disabled.
    for (CustomElevatedButton *b : buttons())
        b->setEnabled(hasModel);
    // The overflow menu holds a single action, advanced mode, which is enabled only once the
    // configuration is loaded.
    if (m_popup && !m_popup->menu()->actions().isEmpty())
        m_popup->menu()->actions().first()->setEnabled(state.configurationLoaded);
}

void ControlBoardsConfigurationSummaryScreen::announceWrite(
    const BoardConfigurationOrchestratorBloc::Transition &change)
{
    // Toasts appear only on a change of writeStatus; writes started from other screens of the flow
    // are announced here.
    if (!change.moved(&BoardConfigurationOrchestratorState::writeStatus))
        return;
    const BoardConfigurationOrchestratorState &state = change.current;
    if (state.writeStatus == ConfigurationWriteStatus::success) {
        CustomToast::show(ToastType::success, kelvora::tr(QStringLiteral("miscellaneous.toasts.success.title")),
                          summaryText(QStringLiteral("toasts.success.parameters_sent")));
    } else if (state.writeStatus == ConfigurationWriteStatus::failure && state.error) {
        showFailureToast(*state.error, true);
    }
}

void ControlBoardsConfigurationSummaryScreen::openMenuEntry(int position)
{
    const BoardConfigurationOrchestratorState &state = m_bloc->state();
    const QList<SummaryMenuEntry> entries = menuEntries(state, m_args.eeprom);
    // Bounds are checked against entries rebuilt from the current state.
    if (position < 0 || position >= entries.size())
        return;
    const SummaryMenuEntry &entry = entries[position];
    switch (entry.kind) {
    case SummaryMenuEntry::Kind::parameters:
        runDetached(openParameters(this, entry.index));
        break;
    case SummaryMenuEntry::Kind::dipSwitch:
        push(ControlBoardsConfigurationDipSwitchesRoute(state.boardModel->settings.dipSwitches.at(entry.index),
                                                        m_flow->visit()));
        break;
    case SummaryMenuEntry::Kind::output:
        push(ControlBoardsConfigurationOutputsListRoute(state.boardModel->settings.outputs.at(entry.index),
                                                        m_flow->visit()));
        break;
    case SummaryMenuEntry::Kind::firmware:
        // Armed before the push, so the handler is in place when the firmware screens are popped.
        readAgainOnReturn();
        push(FirmwareListRoute(state.connectionType, state.deviceId));
        break;
    case SummaryMenuEntry::Kind::remotes:
        push(MemoryConfigurationOperationChoiceRoute(
            state.deviceId, state.connectionType, m_args.eeprom.isBoardConnected() || m_args.eeprom.isSMConnected()));
        break;
    }
}

// Sets a flag and makes a single didPop connection; later calls only set the flag again. The
// handler acts only once this screen is on top again, then clears the flag and requests the
// configuration once.
void ControlBoardsConfigurationSummaryScreen::readAgainOnReturn()
{
    AppRouter *router = AppRouter::of(this);
    if (!router)
        return;
    m_readOnReturn = true;
    if (m_returnWatch)
        return;
    m_returnWatch = connect(router, &AppRouter::didPop, this, [this, router](const QString &, const QString &) {
        if (!m_readOnReturn || router->currentScreen() != this)
            return;
        m_readOnReturn = false;
        m_bloc->add(ConfigurationRequested{});
    });
}

QCoro::Task<>
ControlBoardsConfigurationSummaryScreen::openParameters(QPointer<ControlBoardsConfigurationSummaryScreen> self,
                                                        int index)
{
    AppRouter *router = AppRouter::of(self);
    if (!router)
        co_return;
    // Shared: the list can close after the summary and its orchestrator went (the router torn down at exit).
    const std::shared_ptr<BoardConfigurationDocument> document = self->m_flow->document();
    // The model and its parameters are taken before the await; the reference is not used after it.
    const ControlBoardModel &model = *self->m_bloc->state().boardModel;
    // The bank is chosen before the list opens, so the list and its edit screens read and write
    // that bank.
    document->chooseBankFor(index, model);
    QList<ControlBoardParameter> params = model.settings.parameters.at(index);
    // Back to the first bank once the list is gone, also when it could not open.
    const auto firstBankAgain = qScopeGuard([document] { document->useFirstBank(); });
    co_await router->pushForResult(ControlBoardsConfigurationParamsListRoute(std::move(params), self->m_flow->visit()));
}

void ControlBoardsConfigurationSummaryScreen::openAdvancedMode()
{
    // Only this board's block may be edited whole.
    if (!m_bloc->state().configurationLoaded)
        return;
    runDetached(askAdvancedModePin(this));
}

QCoro::Task<>
ControlBoardsConfigurationSummaryScreen::askAdvancedModePin(QPointer<ControlBoardsConfigurationSummaryScreen> self)
{
    // While the code was awaited, the screen may have been deleted or hidden, and then nothing is
    // shown.
    const std::optional<QString> code = co_await self->m_bloc->advancedModeCode();
    if (!self || !self->isVisible())
        co_return;
    if (!code) {
        // The menu has closed: without a word the entry would seem broken.
        CustomToast::show(ToastType::warning, kelvora::tr(QStringLiteral("miscellaneous.toasts.warning.title")),
                          summaryText(QStringLiteral("toasts.warning.advanced_mode_not_enabled")));
        co_return;
    }
    const QString coreKey = QStringLiteral("core.presentation.widgets.password_bottom_sheet.");
    // The sheet checks the entered PIN against the code, shows the error text on a mismatch, and
    // on a match pushes advanced mode if the screen still exists.
    PasswordBottomSheet::show(
        self, kelvora::tr(coreKey + QStringLiteral("error")),
        [self] {
            if (self)
                self->push(ControlBoardsConfigurationAdvancedModeRoute(self->m_flow->visit()));
        },
        *code, kelvora::tr(coreKey + QStringLiteral("subtitle")), kelvora::tr(coreKey + QStringLiteral("title")));
}

} // namespace kelvora
