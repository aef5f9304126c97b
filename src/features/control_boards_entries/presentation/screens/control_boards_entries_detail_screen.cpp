/*
 * Shows one saved board entry, fetched by id through the injected find call, with a delete and an
 * edit floating button. Each detail bloc state change fills the four labelled values on success
 * and then hands the state to the state view. Delete asks for confirmation, runs the remove call
 * with m_deleting blocking repeats, then shows a toast and pops the route. Edit pushes the edit
 * route and reloads when it returns a refresh flag. Both coroutines hold the screen through a
 * QPointer and check it after each await, because the screen can be destroyed while they wait.
 */
#include "features/control_boards_entries/presentation/screens/control_boards_entries_detail_screen.h"

#include <QHBoxLayout>
#include <QScrollArea>
#include <QVBoxLayout>

#include "core/extensions/string_extensions.h"
#include "core/presentation/widgets/base_heading.h"
#include "core/presentation/widgets/base_secondary_app_bar.h"
#include "core/presentation/widgets/confirm_dialog.h"
#include "core/presentation/widgets/custom_fab.h"
#include "core/presentation/widgets/failure_toast.h"
#include "core/presentation/widgets/labeled_text.h"
#include "core/presentation/widgets/toast.h"
#include "core/routing/app_router.h"
#include "core/theme/text_styles.h"
#include "core/utils/async.h"
#include "core/utils/error_utils.h"
#include "features/control_boards_entries/presentation/widgets/entry_state_view.h"

namespace kelvora {

namespace {
const QString prefix = QStringLiteral("features.control_boards_entries.presentation.screens.detail.");

// The kit's colours of the two floating buttons.
const QColor kDeleteBackground = QColor::fromRgba(0xFFFBCDCD);
const QColor kDeleteForeground = QColor::fromRgba(0xFFF03738);
const QColor kEditBackground = QColor::fromRgba(0xFFE8E8E8);
const QColor kEditForeground = QColor::fromRgba(0x801E1D1C);

QString text(const QString &key)
{
    return kelvora::tr(key);
}

// The two floating buttons side by side, delete first.
QWidget *buttonsRow(CustomFAB *remove, CustomFAB *edit)
{
    auto *row = new QWidget;
    row->setObjectName(QStringLiteral("entryButtons"));
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    layout->addWidget(remove, 0, Qt::AlignVCenter);
    layout->addWidget(edit, 0, Qt::AlignVCenter);
    return row;
}
} // namespace

// The base screen takes the app bar, heading, body and button row. The constructor then fetches
// the body and the buttons back from it. The state view's retry action is load().
ControlBoardsEntriesDetailScreen::ControlBoardsEntriesDetailScreen(qint64 id, ControlBoardEntryCalls calls,
                                                                   QWidget *parent)
    : BaseSecondaryScreen(
          new BaseSecondaryAppBar(true), new BaseHeading(text(prefix + QStringLiteral("title"))),
          new EntryStateView(new QWidget, [this] { load(); }),
          buttonsRow(new CustomFAB(CustomFABType::small, AppIcon::Delete, kDeleteBackground, kDeleteForeground),
                     new CustomFAB(CustomFABType::large, AppIcon::Edit, kEditBackground, kEditForeground)),
          true, parent),
      m_id(id), m_calls(std::move(calls)), m_bloc(new DetailBloc<ControlBoardEntry>(this))
{
    setObjectName(QStringLiteral("controlBoardsEntriesDetailScreen"));
    m_state = static_cast<EntryStateView *>(body());
    // The buttons are found again among the row's children in the order buttonsRow added them:
    // delete at 0, edit at 1. Reordering buttonsRow would swap these two.
    const QList<CustomFAB *> fabs = floatingActionButton()->findChildren<CustomFAB *>();
    m_delete = fabs.at(0);
    m_delete->setObjectName(QStringLiteral("deleteEntryButton"));
    m_edit = fabs.at(1);
    m_edit->setObjectName(QStringLiteral("editEntryButton"));
    m_edit->setLabel(kelvora::tr(QStringLiteral("miscellaneous.buttons.edit")), TextStyles::bodyHeavy.font(),
                     kEditForeground);

    QWidget *content = m_state->content();
    content->setObjectName(QStringLiteral("entryDetails"));
    // Each value stays empty until render() receives a success state with data.
    m_name = new LabeledText(text(QStringLiteral("models.control_board_entry.name")), {});
    m_name->setObjectName(QStringLiteral("entryName"));
    m_model = new LabeledText(text(QStringLiteral("models.control_board_model.name")), {});
    m_model->setObjectName(QStringLiteral("entryModel"));
    m_firmware = new LabeledText(text(QStringLiteral("models.control_board_entry.info.firmware_version")), {});
    m_firmware->setObjectName(QStringLiteral("entryFirmware"));
    m_address = new LabeledText(text(QStringLiteral("models.control_board_entry.address")), {});
    m_address->setObjectName(QStringLiteral("entryAddress"));
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    column->addWidget(m_name);
    auto *pair = new QHBoxLayout;
    pair->setSpacing(16);
    pair->addWidget(m_model, 1);
    pair->addWidget(m_firmware, 1);
    column->addLayout(pair);
    column->addWidget(m_address);
    column->addStretch(1);

    // The bloc is connected before the first render() and load(), so the loading state that load()
    // causes is drawn as well.
    connect(m_bloc, &StateHolderBase::stateChanged, this, &ControlBoardsEntriesDetailScreen::render);
    connect(m_delete, &QAbstractButton::clicked, this, [this] { runDetached(remove(this)); });
    connect(m_edit, &QAbstractButton::clicked, this, [this] { runDetached(edit(this)); });
    // Draws the bloc's initial state before load() asks for the entry.
    render();
    load();
}

void ControlBoardsEntriesDetailScreen::load()
{
    // The request carries a closure holding copies of the find call and the id, not the screen.
    // load() is also what the state view's retry runs.
    m_bloc->add(DetailRequested<ControlBoardEntry>([findOne = m_calls.findOne, id = m_id] { return findOne(id); }));
}

void ControlBoardsEntriesDetailScreen::render()
{
    const DetailState<ControlBoardEntry> &state = m_bloc->state();
    // Values change only on a success with data. Any other state keeps the previous values and
    // lets the state view show its own loading or error look.
    if (state.status == DetailStatus::success && state.data) {
        m_name->setValue(state.data->name);
        m_model->setValue(state.data->controlBoardModel.name);
        m_firmware->setValue(state.data->firmwareVersion);
        m_address->setValue(state.data->address);
    }
    m_state->render(state);
}

void ControlBoardsEntriesDetailScreen::setDeleting(bool deleting)
{
    // setDeleting(true) and setDeleting(false) bracket the remove call. The flag is what blocks a
    // second delete and the edit button.
    m_deleting = deleting;
    m_delete->setLoading(deleting);
    setBusy(deleting, {m_delete});
}

QCoro::Task<> ControlBoardsEntriesDetailScreen::remove(QPointer<ControlBoardsEntriesDetailScreen> self)
{
    // The flag is checked here and again after the dialog, because a second tap can start another
    // delete while this one waits for an answer.
    if (self->m_deleting)
        co_return;
    const std::optional<bool> confirmed =
        co_await ConfirmDialog::show(self, QStringLiteral("miscellaneous.dialogs.confirm.title"),
                                     prefix + QStringLiteral("dialogs.confirm.delete_configuration"),
                                     QStringLiteral("miscellaneous.buttons.delete"));
    // The screen may have been destroyed while the dialog was open. Only an explicit true goes on;
    // false or an empty optional ends here.
    if (!self || confirmed != true || self->m_deleting)
        co_return;
    self->setDeleting(true);
    bool failed = false;
    // The handler sets a local captured by reference. That local still exists when the handler
    // runs, because the call is awaited right below. The failure toast shows only while the screen
    // still exists.
    ErrorUtils::FailureHandler onError = [self, &failed](const CustomException &error, const ApiError *) {
        failed = true;
        if (self)
            showFailureToast(error, true);
    };
    co_await ErrorUtils::runWithErrorHandling(self->m_calls.remove(self->m_id), std::move(onError));
    if (!self)
        co_return;
    // The deleting state is cleared whether the call failed or not, so a failed delete can be
    // tried again.
    self->setDeleting(false);
    AppRouter *router = AppRouter::of(self);
    // The screen pops only after a successful delete and only while it is the router's current
    // screen, so a screen the user already left is not popped from under another one. The pop
    // makes the list screen's pushForResult return and refresh.
    if (!failed && router && router->currentScreen() == self) {
        CustomToast::show(ToastType::success, kelvora::tr(QStringLiteral("miscellaneous.toasts.success.title")),
                          kelvora::tr(prefix + QStringLiteral("toasts.success.configuration_deleted")));
        router->pop();
    }
}

QCoro::Task<> ControlBoardsEntriesDetailScreen::edit(QPointer<ControlBoardsEntriesDetailScreen> self)
{
    QPointer<AppRouter> router = AppRouter::of(self);
    // Without a router, or while a delete runs, the edit button does nothing.
    if (!router || self->m_deleting)
        co_return;
    // Waits until the edit screen closes. That screen pops with {"refresh": true} after a save,
    // and only then is the entry fetched again.
    const QVariant result = co_await router->pushForResult(ControlBoardsEntriesEditRoute(int(self->m_id)));
    if (self && result.toMap().value(QStringLiteral("refresh")).toBool())
        self->load();
}

} // namespace kelvora
