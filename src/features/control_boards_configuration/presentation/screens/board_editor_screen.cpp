/*
 * Builds the frame shared by the editors: the subclass's content above a write button, the
 * orchestrator bloc taken from the flow, and a link to the document's changes. A write puts the
 * editor's value into the document and then asks the bloc to save. Each bloc transition updates
 * the busy state. When the write this screen started leaves loading, a success makes the shown
 * value the initial one, and the button is refreshed and the keyboard goes back to the last
 * changed row.
 */
#include "features/control_boards_configuration/presentation/screens/board_editor_screen.h"

#include <QApplication>
#include <QVBoxLayout>

#include "core/extensions/string_extensions.h"
#include "core/presentation/widgets/base_heading.h"
#include "core/presentation/widgets/base_secondary_app_bar.h"
#include "core/presentation/widgets/custom_primary_button.h"
#include "core/routing/app_router.h"
#include "features/control_boards_configuration/utils/board_configuration_document.h"

namespace kelvora {

BoardEditorScreen::BoardEditorScreen(std::shared_ptr<BoardConfigurationFlow> flow, BaseHeading *heading,
                                     QWidget *content, QWidget *parent)
    : BaseSecondaryScreen(new BaseSecondaryAppBar(true, nullptr, [this] { leave(); }), heading, new QWidget, nullptr,
                          true, parent),
      m_flow(std::move(flow)), m_bloc(m_flow->orchestrator()), m_content(content)
{
    setOnBack([this] { leave(); });
    auto *column = new QVBoxLayout(body());
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    column->addWidget(content, 1);
    m_write = new CustomPrimaryButton(kelvora::tr(QStringLiteral("miscellaneous.buttons.write_on_device")));
    m_write->setObjectName(QStringLiteral("writeButton"));
    column->addWidget(m_write);
    connect(m_write, &QAbstractButton::clicked, this, &BoardEditorScreen::write);
    setDefaultButton(m_write);
    m_bloc->onTransition(this, [this](const auto &change) { follow(change); });
    // Opened during a write: busy until it ends. The editors set the
    // button up once they hold their values.
    followBusy(m_bloc->state().writeStatus == ConfigurationWriteStatus::loading);
    connect(m_flow->document().get(), &BoardConfigurationDocument::changed, this, [this] { render(); });
}

void BoardEditorScreen::refreshWriteButton()
{
    m_write->setEnabled(!isBusy() && canWrite());
}

void BoardEditorScreen::follow(const BoardConfigurationOrchestratorBloc::Transition &change)
{
    const ConfigurationWriteStatus status = change.current.writeStatus;
    followBusy(status == ConfigurationWriteStatus::loading);
    // Only the transition in which writeStatus itself leaves loading ends this screen's write;
    // without moved(), a success left from an earlier write would be accepted again on any other
    // transition.
    if (m_writing && change.moved(&BoardConfigurationOrchestratorState::writeStatus) &&
        status != ConfigurationWriteStatus::loading) {
        m_writing = false;
        // On failure the edit is kept, so it can be written again.
        if (status == ConfigurationWriteStatus::success)
            acceptWritten();
        refreshWriteButton();
        returnFocusToRow();
        return;
    }
    refreshWriteButton();
}

void BoardEditorScreen::returnFocusToRow()
{
    // Not when a dialog or another screen holds the keyboard now.
    QWidget *focus = QApplication::focusWidget();
    if (!isVisible() || (focus && focus != this && !isAncestorOf(focus)))
        return;
    QWidget *row = lastChangedRow();
    if (row && row->isVisible() && row->isEnabled())
        row->setFocus(Qt::OtherFocusReason);
}

void BoardEditorScreen::followBusy(bool busy)
{
    // Skips transitions that leave the busy state unchanged, so setBusy runs only on a real
    // change.
    if (busy == isBusy())
        return;
    setBusy(busy, {m_write});
    m_write->setLoading(busy);
}

void BoardEditorScreen::write()
{
    if (isBusy() || !canWrite())
        return;
    // A value the document refused sends nothing and leaves m_writing false.
    if (!writeToCodec())
        return;
    m_writing = true;
    m_bloc->add(SaveParametersRequested{});
}

void BoardEditorScreen::leave()
{
    leaveAskingAboutChanges();
}

} // namespace kelvora
