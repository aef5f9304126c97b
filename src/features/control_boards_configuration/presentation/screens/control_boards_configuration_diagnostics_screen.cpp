/*
 * Shows what the connected board reported through the flow's orchestrator and lets the user ask
 * for a fresh read. The constructor builds a scroll area and a reload button, subscribes to the
 * orchestrator's transitions and renders once. Each transition renders again, rebuilding the whole
 * content widget from the orchestrator's current state and swapping it into the scroll area. A
 * read status of loading marks the screen busy, which both the reload click and the back path
 * check before acting. A toast announces only the transition into a successful read.
 */
#include "features/control_boards_configuration/presentation/screens/control_boards_configuration_diagnostics_screen.h"

#include <QScrollArea>
#include <QVBoxLayout>

#include "core/extensions/string_extensions.h"
#include "core/presentation/widgets/base_heading.h"
#include "core/presentation/widgets/base_secondary_app_bar.h"
#include "core/presentation/widgets/custom_primary_button.h"
#include "core/presentation/widgets/toast.h"
#include "core/routing/app_router.h"
#include "features/control_boards_configuration/bloc/board_configuration_orchestrator_bloc.h"
#include "features/control_boards_configuration/presentation/widgets/diagnostics_dip_switches.h"
#include "features/control_boards_configuration/presentation/widgets/diagnostics_info_row.h"
#include "features/control_boards_configuration/presentation/widgets/diagnostics_inputs.h"
#include "features/control_boards_configuration/presentation/widgets/diagnostics_trimmers.h"
#include "features/control_boards_configuration/presentation/widgets/summary_utils.h"

namespace kelvora {

namespace {

// Shared start of every translation key on this screen; each key is this prefix plus a suffix such
// as "title" or "subtitle.warnings".
const QString screenKey = QStringLiteral("features.control_boards_configuration.presentation.screens.diagnostics.");

// Turns a list of values that convert to int into plain integers, so listText can build one
// translation key per value; a value 3 under the prefix "diagnostics.warnings." becomes the key
// "diagnostics.warnings.3".
template <class E> QList<int> numbersOf(const QList<E> &values)
{
    QList<int> numbers;
    for (const E value : values)
        numbers.append(static_cast<int>(value));
    return numbers;
}

} // namespace

// The app bar's back button and the screen's own back handler both go to guardedBack, so neither
// leaves during a reload. m_flow is declared before m_bloc, so it is set before the orchestrator
// pointer is taken from it; the flow is held for the screen's lifetime.
ControlBoardsConfigurationDiagnosticsScreen::ControlBoardsConfigurationDiagnosticsScreen(
    std::shared_ptr<BoardConfigurationFlow> flow, QWidget *parent)
    : BaseSecondaryScreen(new BaseSecondaryAppBar(true, nullptr, [this] { guardedBack(); }),
                          new BaseHeading(kelvora::tr(screenKey + QStringLiteral("title"))), new QWidget, nullptr,
                          false, parent),
      m_flow(std::move(flow)), m_bloc(m_flow->orchestrator())
{
    setObjectName(QStringLiteral("controlBoardsConfigurationDiagnosticsScreen"));
    setOnBack([this] { guardedBack(); });

    auto *column = new QVBoxLayout(body());
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    // The scroll area takes all the stretch so the reload button stays below it; render replaces
    // the scroll area's widget on every state change.
    m_scroll = new QScrollArea(body());
    m_scroll->setObjectName(QStringLiteral("diagnosticsScroll"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    // With the widget resizable and no horizontal bar, the content always takes the viewport's
    // width and only scrolls vertically.
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    column->addWidget(m_scroll, 1);
    m_reload = new CustomPrimaryButton(kelvora::tr(screenKey + QStringLiteral("button.reload_diagnostics")), body());
    m_reload->setObjectName(QStringLiteral("diagnosticsReload"));
    column->addWidget(m_reload);
    // A click while a read is already running is dropped rather than adding a second request.
    connect(m_reload, &QAbstractButton::clicked, this, [this] {
        if (!isBusy())
            m_bloc->add(DiagnosticsRequested{});
    });

    // Every transition re-renders; the render call below draws the state present at construction,
    // before any transition arrives.
    m_bloc->onTransition(this, [this](const auto &change) { follow(change); });
    render();
}

QWidget *ControlBoardsConfigurationDiagnosticsScreen::content() const
{
    // The content widget render installed last; render deletes it on the next state change, so a
    // caller should not keep it.
    return m_scroll->widget();
}

void ControlBoardsConfigurationDiagnosticsScreen::guardedBack()
{
    // A running read makes back do nothing.
    if (isBusy())
        return;
    // Pops only while this screen is on top, so a late call after another screen was pushed does
    // not pop that one.
    AppRouter *router = AppRouter::of(this);
    if (router && router->currentScreen() == this)
        router->pop();
}

QString ControlBoardsConfigurationDiagnosticsScreen::listText(const QList<int> &numbers, const QString &keyPrefix)
{
    // An empty list shows an untranslated "N/A". Otherwise each number is appended to the key
    // prefix and translated, one per line: numbers 2 and 5 under "diagnostics.warnings." give the
    // texts of "diagnostics.warnings.2" and "diagnostics.warnings.5".
    if (numbers.isEmpty())
        return QStringLiteral("N/A");
    QStringList lines;
    for (const int number : numbers)
        lines.append(kelvora::tr(keyPrefix + QString::number(number)));
    return lines.join(QLatin1Char('\n'));
}

void ControlBoardsConfigurationDiagnosticsScreen::follow(const BoardConfigurationOrchestratorBloc::Transition &change)
{
    // Renders on every transition, whichever field moved.
    render();
    // A finished reload, not every later change (a write's status, say).
    if (change.became(&BoardConfigurationOrchestratorState::readStatus, ConfigurationReadStatus::success)) {
        CustomToast::show(ToastType::success, kelvora::tr(QStringLiteral("miscellaneous.toasts.success.title")),
                          kelvora::tr(screenKey + QStringLiteral("toasts.success.diagnostics_reloaded")));
    }
}

void ControlBoardsConfigurationDiagnosticsScreen::render()
{
    // Busy follows the read status alone: while it is loading, back is refused and the button
    // shows its spinner and is disabled.
    const bool busy = m_bloc->state().readStatus == ConfigurationReadStatus::loading;
    setBusy(busy);
    m_reload->setLoading(busy);
    m_reload->setEnabled(!busy);

    // A new content widget is built each time rather than updating rows in place.
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("diagnosticsContent"));
    auto *sections = new QVBoxLayout(content);
    sections->setContentsMargins(0, 0, 0, 0);
    sections->setSpacing(16);
    // The summary offers this screen only once the model is known; a missing
    // part shows nothing rather than guessing.
    if (m_bloc->state().boardInfo && m_bloc->state().boardModel) {
        const ControlBoardInfo &info = *m_bloc->state().boardInfo;
        const ControlBoardModel &model = *m_bloc->state().boardModel;
        const auto infoRow = [&](const QString &name, const QString &label, const QString &value,
                                 const QString &secondLabel, const QString &secondValue) {
            auto *row =
                new DiagnosticsInfoRow(kelvora::tr(label), value, kelvora::tr(secondLabel), secondValue, content);
            row->setObjectName(name);
            sections->addWidget(row);
        };
        // The first row pairs the counter with the model's variant name for the reported model
        // index; the second pairs the board id with the firmware version.
        infoRow(QStringLiteral("diagnosticsCounter"), QStringLiteral("models.control_board_entry.info.manouver_count"),
                QString::number(info.counter), QStringLiteral("models.control_board_model.name"),
                SummaryUtils::variantName(model, info.modelIndex));
        infoRow(QStringLiteral("diagnosticsBoard"), QStringLiteral("models.control_board_entry.info.board_id"),
                info.boardId, QStringLiteral("models.control_board_entry.info.firmware_version"), info.firmwareVersion);
        const auto listRow = [&](const QString &subtitle, const QList<int> &numbers, const QString &prefix,
                                 const QString &name) {
            auto *row = new DiagnosticsInfoRow(kelvora::tr(screenKey + subtitle), listText(numbers, prefix),
                                               std::nullopt, std::nullopt, content);
            row->setObjectName(name);
            sections->addWidget(row);
        };
        // Each list has its own key prefix, so the same number can stand for different texts in
        // warnings and in each error list.
        listRow(QStringLiteral("subtitle.warnings"), numbersOf(info.warnings), QStringLiteral("diagnostics.warnings."),
                QStringLiteral("diagnosticsWarnings"));
        listRow(QStringLiteral("subtitle.errors.1"), numbersOf(info.errors1), QStringLiteral("diagnostics.errors1."),
                QStringLiteral("diagnosticsErrors1"));
        listRow(QStringLiteral("subtitle.errors.2"), numbersOf(info.errors2), QStringLiteral("diagnostics.errors2."),
                QStringLiteral("diagnosticsErrors2"));
        // Inputs, DIP switches and trimmers appear only when the model's settings carry a
        // diagnostics section; without it only the info and list rows show.
        if (const auto &diagnostics = model.settings.diagnostics) {
            sections->addWidget(new DiagnosticsInputs(*diagnostics, info.inputs, content));
            sections->addWidget(new DiagnosticsDipSwitches(*diagnostics, info.physicalDipSwitches, content));
            sections->addWidget(new DiagnosticsTrimmers(*diagnostics, info.trimmers, content));
        }
    }
    // The stretch keeps the rows at the top when they are shorter than the viewport.
    sections->addStretch();
    // takeWidget hands the old content back to this code, so it is deleted here; deleteLater
    // defers that to the event loop, and hiding it first keeps it from drawing meanwhile.
    if (QWidget *old = m_scroll->takeWidget()) {
        old->hide();
        old->deleteLater();
    }
    m_scroll->setWidget(content);
}

} // namespace kelvora
