/*
 * Builds the remote edit form over a private copy of the remote: a required name field, the
 * read-only code, a card for the first button's channel and, when there are more buttons, a
 * read-only list of the rest. Channel changes go through the association route into setChannel,
 * which rewrites m_remote and rebuilds the card. The name is read from its field only in save(),
 * which validates the form, writes the copy into the document at m_position and pops. A remote
 * with no buttons shows m_defaultChannel, which starts at 1 and is replaced once the flow's
 * default channels load.
 */
#include "features/memory_configuration/presentation/screens/memory_configuration_remotes_edit_screen.h"

#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

#include "core/extensions/string_extensions.h"
#include "core/presentation/widgets/action_list.h"
#include "core/presentation/widgets/base_heading.h"
#include "core/presentation/widgets/base_secondary_app_bar.h"
#include "core/presentation/widgets/custom_action_button.h"
#include "core/presentation/widgets/custom_text_field.h"
#include "core/presentation/widgets/form_field.h"
#include "core/presentation/widgets/kit_painting.h"
#include "core/presentation/widgets/labeled_text_field.h"
#include "core/presentation/widgets/remote_button_configuration_card.h"
#include "core/routing/app_router.h"
#include "core/theme/text_styles.h"
#include "core/utils/async.h"
#include "features/memory_configuration/memory_configuration_document.h"
#include "features/memory_configuration/memory_configuration_flow.h"

namespace kelvora {

namespace {
const QString prefix = QStringLiteral("features.memory_configuration.presentation.screens.remotes.edit.");

// Awaits the task and stores its value in *into; if the task throws, the exception reaches the
// caller and *into stays empty.
template <class T> QCoro::Task<> storeInto(QCoro::Task<T> task, std::optional<T> *into)
{
    into->emplace(co_await std::move(task));
}
} // namespace

MemoryConfigurationRemotesEditScreen::MemoryConfigurationRemotesEditScreen(
    std::shared_ptr<MemoryConfigurationFlow> flow, Remote remote, int position, QWidget *parent)
    : BaseSecondaryScreen(new BaseSecondaryAppBar(
                              true, new CustomActionButton(kelvora::tr(QStringLiteral("miscellaneous.buttons.save")))),
                          new BaseHeading(kelvora::tr(prefix + QStringLiteral("title"))), new QWidget, nullptr, true,
                          parent),
      UnwrittenMemory(flow->document()), m_flow(std::move(flow)), m_document(m_flow->document()),
      m_remote(std::move(remote)), m_position(position)
{
    setObjectName(QStringLiteral("memoryConfigurationRemotesEditScreen"));
    m_save = static_cast<CustomActionButton *>(appBar()->trailing());
    m_save->setObjectName(QStringLiteral("remoteSaveButton"));
    connect(m_save, &QAbstractButton::clicked, this, &MemoryConfigurationRemotesEditScreen::save);
    // Save becomes the screen's default button.
    setDefaultButton(m_save);

    auto *scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    const QString nameLabel = kelvora::tr(QStringLiteral("models.remote.name"));
    m_name = new CustomTextField(QStringLiteral("name"), m_remote.name);
    m_name->setKeyboardType(KeyboardType::name);
    m_name->setAutofillHints({QStringLiteral("name")});
    // Focus starts in the name field only when the remote has no name yet.
    m_name->setAutofocus(m_remote.name.isEmpty());
    m_name->setValidator(Validators::required(
        kelvora::tr(QStringLiteral("miscellaneous.validations.required"), {{QStringLiteral("field"), nameLabel}})));
    // Marked, as the note under the fields says of required ones.
    column->addWidget(new LabeledField(nameLabel + QStringLiteral(" *"), m_name, content));
    m_code = new CustomTextField(QStringLiteral("code"), m_remote.code);
    m_code->setReadOnly(true);
    column->addWidget(new LabeledField(kelvora::tr(QStringLiteral("models.remote.code")), m_code, content));
    auto *note = new QLabel(kelvora::tr(QStringLiteral("miscellaneous.forms.note")), content);
    note->setObjectName(QStringLiteral("formNote"));
    note->setAlignment(Qt::AlignCenter);
    note->setWordWrap(true);
    note->setFont(TextStyles::captionLight.font());
    kit::setTextColor(note, kit::argb(0xFF91979D));
    column->addWidget(note);
    auto *cardHolder = new QWidget(content);
    m_cardBox = new QVBoxLayout(cardHolder);
    m_cardBox->setContentsMargins(0, 0, 0, 0);
    column->addWidget(
        new LabeledField(kelvora::tr(prefix + QStringLiteral("subtitle.buttons_association")), cardHolder, content));
    // A remote whose buttons are absent is treated like one with an empty list.
    const QList<RemoteButton> buttons = m_remote.remoteButtons.value_or(QList<RemoteButton>());
    if (buttons.size() > 1) {
        // What else the remote holds: kept, and written back as it is.
        QList<ActionListItem> rows;
        // Skips the first button, which the card shows; each row is named after its button's
        // order, e.g. otherButtonTile_3.
        for (const RemoteButton &button : buttons.mid(1)) {
            ActionListItem row;
            row.objectName = QStringLiteral("otherButtonTile_%1").arg(button.order);
            row.title = kelvora::tr(QStringLiteral("models.remote.button"),
                                    {{QStringLiteral("number"), QString::number(button.order)}});
            row.subtitle = kelvora::tr(QStringLiteral("models.remote.channel"),
                                       {{QStringLiteral("number"), QString::number(button.channel)}});
            // The factory returns no widget, so the rows have nothing at their trailing end.
            row.trailing = WidgetFactory([](QWidget *) -> QWidget * { return nullptr; });
            rows.append(row);
        }
        m_otherButtons = new ActionList(rows, std::nullopt, false, content);
        m_otherButtons->setObjectName(QStringLiteral("otherButtons"));
        // Its whole height: a short window scrolls rather than squeezing the rows.
        m_otherButtons->setFixedHeight(m_otherButtons->sizeHint().height());
        column->addWidget(
            new LabeledField(kelvora::tr(prefix + QStringLiteral("subtitle.other_buttons")), m_otherButtons, content));
    }
    column->addStretch();
    scroll->setWidget(content);
    // Reparented to the screen, which then owns it; save() calls its validate() before writing
    // anything.
    m_form = new FormState(content);
    m_form->setParent(this);
    auto *bodyColumn = new QVBoxLayout(body());
    bodyColumn->setContentsMargins(0, 0, 0, 0);
    bodyColumn->addWidget(scroll);
    // The card goes into m_cardBox, so it is built only after the layout exists.
    showCard();
    // Only a remote without buttons waits for the default channel; one with buttons already
    // carries its channel.
    if (!m_remote.remoteButtons || m_remote.remoteButtons->isEmpty())
        runDetached(loadDefaultChannel(this));
}

int MemoryConfigurationRemotesEditScreen::buttonNumber() const
{
    // With no buttons the card shows button 1.
    return m_remote.remoteButtons && !m_remote.remoteButtons->isEmpty() ? m_remote.remoteButtons->first().order : 1;
}

int MemoryConfigurationRemotesEditScreen::channelNumber() const
{
    return m_remote.remoteButtons && !m_remote.remoteButtons->isEmpty() ? m_remote.remoteButtons->first().channel
                                                                        : m_defaultChannel;
}

QCoro::Task<>
MemoryConfigurationRemotesEditScreen::loadDefaultChannel(QPointer<MemoryConfigurationRemotesEditScreen> self)
{
    std::optional<QMap<int, int>> defaults;
    try {
        // The flow's map is awaited through storeInto, so a throw leaves defaults empty.
        co_await storeInto(self->m_flow->defaultChannels(), &defaults);
    } catch (const std::exception &) {
        // The card keeps channel 1.
    }
    // After the await the screen may be gone or the load may have failed; either way nothing
    // changes.
    if (!self || !defaults)
        co_return;
    // Takes the default for key 1, falling back to channel 1: a map {1: 4} gives channel 4, an
    // empty map gives 1.
    self->m_defaultChannel = defaults->value(1, 1);
    self->showCard();
}

void MemoryConfigurationRemotesEditScreen::showCard()
{
    // The old card is hidden and taken out of the layout at once, and its deletion is deferred to
    // the event loop.
    if (m_card) {
        m_card->hide();
        m_cardBox->removeWidget(m_card);
        m_card->deleteLater();
    }
    // The card's tap starts chooseChannel with a guarded pointer to this screen.
    m_card = new RemoteButtonConfigurationCard(buttonNumber(), channelNumber(),
                                               [this] { runDetached(chooseChannel(this)); });
    m_card->setObjectName(QStringLiteral("remoteButtonCard"));
    m_cardBox->addWidget(m_card);
}

QCoro::Task<> MemoryConfigurationRemotesEditScreen::chooseChannel(QPointer<MemoryConfigurationRemotesEditScreen> self)
{
    AppRouter *router = AppRouter::of(self);
    if (!router)
        co_return;
    const QVariant chosen =
        co_await router->pushForResult(RemoteButtonAssociationRoute(self->buttonNumber(), self->channelNumber()));
    // An unset or non-integer result, such as leaving without a choice, changes nothing; the
    // screen is checked again after the await.
    if (self && chosen.isValid() && chosen.canConvert<int>())
        self->setChannel(chosen.toInt());
}

void MemoryConfigurationRemotesEditScreen::setChannel(int channel)
{
    QList<RemoteButton> buttons = m_remote.remoteButtons.value_or(QList<RemoteButton>());
    // A remote without buttons gets button 1 so the channel has a button to go on: setChannel(3)
    // then gives one button, order 1 on channel 3.
    if (buttons.isEmpty()) {
        RemoteButton first;
        first.order = 1;
        buttons.append(first);
    }
    // Only the first button changes: dropping the others would delete them
    // here and, with the next write, from the receiver.
    buttons.first().channel = channel;
    // m_remote is replaced by a copy holding the new list, and the card is rebuilt from it.
    m_remote = m_remote.copyWith({.remoteButtons = std::optional<QList<RemoteButton>>(std::move(buttons))});
    showCard();
}

void MemoryConfigurationRemotesEditScreen::save()
{
    // An empty name fails the required validator and keeps the screen open.
    if (!m_form->validate())
        return;
    // The typed name is applied only here, on a copy, and the result replaces the remote at
    // m_position.
    m_document->editRemote(m_position, m_remote.copyWith({.name = m_name->text()}));
    if (AppRouter *router = AppRouter::of(this))
        router->pop();
}

} // namespace kelvora
