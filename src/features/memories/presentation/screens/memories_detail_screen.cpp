/*
 * Shows one saved memory, found by id. A MemoryDetailBloc fetches it through SavedMemories, and a
 * MemoryLoadView wraps the scrolling field grid, showing the bloc's status and any error. Each
 * state change calls render(), which rebuilds the labeled fields once the memory is present. The
 * edit button pushes the editor route and waits for its result, reloading only when that result
 * carries refresh set to true.
 */
#include "features/memories/presentation/screens/memories_detail_screen.h"

#include <QGridLayout>
#include <QScrollArea>
#include <QVBoxLayout>

#include "core/extensions/string_extensions.h"
#include "core/presentation/widgets/base_heading.h"
#include "core/presentation/widgets/base_secondary_app_bar.h"
#include "core/presentation/widgets/custom_fab.h"
#include "core/presentation/widgets/kit_painting.h"
#include "core/presentation/widgets/labeled_text.h"
#include "core/routing/app_router.h"
#include "core/theme/text_styles.h"
#include "core/utils/async.h"
#include "features/memories/presentation/memory_type_text.h"
#include "features/memories/presentation/widgets/memory_load_view.h"

namespace kelvora {

namespace {
const QString titleKey = QStringLiteral("features.memories.presentation.screens.detail.title");

CustomFAB *makeEditButton()
{
    const QColor ink = kit::argb(0x801E1D1C);
    auto *fab = new CustomFAB(CustomFABType::large, AppIcon::Edit, kit::argb(0xFFE8E8E8), ink);
    fab->setObjectName(QStringLiteral("memoryEditButton"));
    fab->setLabel(kelvora::tr(QStringLiteral("miscellaneous.buttons.edit")), TextStyles::bodyHeavy.font(), ink);
    return fab;
}
} // namespace

MemoriesDetailScreen::MemoriesDetailScreen(qint64 id, SavedMemories memories, QWidget *parent)
    : BaseSecondaryScreen(new BaseSecondaryAppBar(true), new BaseHeading(kelvora::tr(titleKey)), new QWidget,
                          makeEditButton(), true, parent),
      m_id(id), m_memories(std::move(memories)), m_bloc(new MemoryDetailBloc(this))
{
    setObjectName(QStringLiteral("memoriesDetailScreen"));
    // The cast is valid because the constructor passed makeEditButton() to the base as the
    // floating action button.
    m_edit = static_cast<CustomFAB *>(floatingActionButton());
    connect(m_edit, &QAbstractButton::clicked, this, &MemoriesDetailScreen::edit);

    auto *scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("memoryFields"));
    m_fields = new QGridLayout(content);
    m_fields->setContentsMargins(0, 0, 0, 0);
    m_fields->setSpacing(16);
    m_fields->setColumnStretch(0, 1);
    m_fields->setColumnStretch(1, 1);
    // Fields use rows 0 to 3, so stretching the empty row 4 takes the spare height and keeps the
    // fields pinned to the top.
    m_fields->setRowStretch(4, 1);
    scroll->setWidget(content);

    auto *column = new QVBoxLayout(body());
    column->setContentsMargins(0, 0, 0, 0);
    m_load = new MemoryLoadView(
        scroll, [this] { load(); }, body());
    column->addWidget(m_load);

    connect(m_bloc, &StateHolderBase::stateChanged, this, &MemoriesDetailScreen::render);
    // Rendering before the first load makes the load view show the bloc's starting status right
    // away.
    render();
    load();
}

void MemoriesDetailScreen::load()
{
    // The request lambda captures its own copy of the memories handle and the id, so it does not
    // read the screen's members while it runs.
    m_bloc->add(DetailRequested<std::shared_ptr<const Memory>>(
        [memories = m_memories, id = m_id] { return SavedMemories::findOne(memories, id); }));
}

void MemoriesDetailScreen::edit()
{
    runDetached(openEditor(this, m_id));
}

// Takes a QPointer and is static, so the coroutine can outlive the screen. self is checked again
// after the await because the screen may have been destroyed while the editor was open.
QCoro::Task<> MemoriesDetailScreen::openEditor(QPointer<MemoriesDetailScreen> self, qint64 id)
{
    AppRouter *router = AppRouter::of(self);
    if (!router)
        co_return;
    const QVariant result = co_await router->pushForResult(MemoriesEditRoute(int(id)));
    // Only a map holding refresh true triggers a reload. A null or other result from leaving the
    // editor leaves the shown detail as it is.
    if (self && result.toMap().value(QStringLiteral("refresh")).toBool())
        self->load();
}

QString MemoriesDetailScreen::fieldValue(const QString &labelKey) const
{
    // Finds the field by object name, which render() sets to the field's label key.
    const auto *field = findChild<LabeledText *>(labelKey);
    return field ? field->value() : QString();
}

void MemoriesDetailScreen::render()
{
    const MemoryDetailBloc::State &state = m_bloc->state();
    m_load->show(state.status, state.exception);
    // Nothing is drawn unless the load succeeded and both the optional result and the memory
    // pointer inside it are present.
    if (state.status != DetailStatus::success || !state.data || !*state.data)
        return;

    const Memory &memory = **state.data;
    const QList<Remote> remotes = memory.remotes.value_or(QList<Remote>());
    const auto virtuals =
        std::count_if(remotes.cbegin(), remotes.cend(), [](const Remote &r) { return r.type == RemoteType::virtual_; });
    // An absent address and an empty one both show as "-".
    const QString address = memory.address.value_or(QString()).isEmpty() ? QStringLiteral("-") : *memory.address;
    const struct {
        const char *key;
        QString value;
        int row;
        int column;
        int span;
    } fields[] = {
        {"models.memory.name", memory.name, 0, 0, 2},
        {"models.memory.address", address, 1, 0, 2},
        {"models.memory_type.size", memoryTypeText(memory.memoryType), 2, 0, 1},
        {"models.memory.virtual_remotes", QString::number(virtuals), 2, 1, 1},
        {"models.memory.free_space", QString::number(memory.memoryType.size - remotes.size()), 3, 0, 1},
        {"models.memory.used_space", QString::number(remotes.size()), 3, 1, 1},
    };
    // Free space is the type's size minus the count of all remotes, not only the virtual ones. For
    // example, size 16 with 3 remotes shows 13 free and 3 used.
    QWidget *content = m_fields->parentWidget();
    for (const auto &field : fields) {
        const QString key = QString::fromLatin1(field.key);
        // A reload calls render again, and deleting the previous field with the same key keeps
        // widgets from piling up in the same grid cell.
        if (auto *old = content->findChild<LabeledText *>(key))
            delete old;
        auto *view = new LabeledText(kelvora::tr(key), field.value, content);
        view->setObjectName(key);
        m_fields->addWidget(view, field.row, field.column, 1, field.span, Qt::AlignTop);
    }
}

} // namespace kelvora
