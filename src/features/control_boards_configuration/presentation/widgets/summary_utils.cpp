/*
 * Builds the parts of the summary screen that depend on the model: the menu entries and the board
 * information. menuEntries lists the parameter, DIP switch and output groups of a known model,
 * then firmware, then remotes when asked. buildInfo shows a card of name, firmware version and
 * variant when both the board info and the model are present, and a grey not-connected notice
 * otherwise. variantName guards the variant lookup for that card.
 */
#include "features/control_boards_configuration/presentation/widgets/summary_utils.h"

#include <QHBoxLayout>
#include <QLabel>

#include "core/extensions/string_extensions.h"
#include "core/presentation/widgets/icon_view.h"
#include "core/presentation/widgets/kit_painting.h"
#include "core/presentation/widgets/summary_card.h"
#include "core/theme/text_styles.h"

namespace kelvora::SummaryUtils {

namespace {

const QString menuKey = QStringLiteral("features.control_boards_configuration.presentation.screens.summary.menu.");
constexpr quint32 grey = 0xFF91979D;

void addGroups(QList<SummaryMenuEntry> &entries, SummaryMenuEntry::Kind kind, qsizetype count, const QString &key,
               const QString &name)
{
    for (qsizetype i = 0; i < count; ++i) {
        // A single group gets an empty number, so it is not numbered, while three groups are
        // numbered 1, 2 and 3; trimmed removes whitespace at the ends of the translated text.
        const QString number = count == 1 ? QString() : QString::number(i + 1);
        // Each entry keeps its group index within its kind and an object name such as
        // summaryMenu_output_1 for the second output group.
        entries.append({kind, int(i), kelvora::tr(menuKey + key, {{QStringLiteral("number"), number}}).trimmed(),
                        QStringLiteral("summaryMenu_%1_%2").arg(name).arg(i)});
    }
}

} // namespace

QString variantName(const ControlBoardModel &model, int modelIndex)
{
    // A negative or too-large index from the board gives a dash instead of reading outside the
    // model's variant list.
    if (modelIndex < 0 || modelIndex >= model.settings.models.size())
        return QStringLiteral("-");
    return model.settings.models.at(modelIndex);
}

QList<SummaryMenuEntry> menuEntries(const std::optional<ControlBoardModel> &model, bool withRemotes)
{
    using Kind = SummaryMenuEntry::Kind;
    QList<SummaryMenuEntry> entries;
    // Without a model only firmware and, if asked, remotes are listed, each with index 0.
    if (model) {
        addGroups(entries, Kind::parameters, model->settings.parameters.size(), QStringLiteral("engine"),
                  QStringLiteral("engine"));
        addGroups(entries, Kind::dipSwitch, model->settings.dipSwitches.size(), QStringLiteral("dip_switch"),
                  QStringLiteral("dipSwitch"));
        addGroups(entries, Kind::output, model->settings.outputs.size(), QStringLiteral("output"),
                  QStringLiteral("output"));
    }
    // Firmware comes after all groups, and remotes, when present, come last.
    entries.append(
        {Kind::firmware, 0, kelvora::tr(menuKey + QStringLiteral("firmware")), QStringLiteral("summaryMenu_firmware")});
    if (withRemotes)
        entries.append({Kind::remotes, 0, kelvora::tr(menuKey + QStringLiteral("remotes")),
                        QStringLiteral("summaryMenu_remotes")});
    return entries;
}

QWidget *buildInfo(const std::optional<ControlBoardInfo> &boardInfo, const std::optional<ControlBoardModel> &model,
                   QWidget *parent)
{
    // A missing board info or a missing model counts as not connected.
    if (!boardInfo || !model) {
        auto *row = new QWidget(parent);
        row->setObjectName(QStringLiteral("summaryNotConnected"));
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(8);
        line->addWidget(new IconView(AppIcon::InfoCircle, 20, kit::argb(grey), row), 0, Qt::AlignTop);
        auto *text = new QLabel(
            kelvora::tr(QStringLiteral(
                "features.control_boards_configuration.presentation.screens.summary.alerts.board_not_connected")),
            row);
        text->setObjectName(QStringLiteral("summaryNotConnectedText"));
        text->setWordWrap(true);
        text->setFont(TextStyles::bodyLight.font());
        kit::setTextColor(text, kit::argb(grey));
        line->addWidget(text, 1);
        return row;
    }
    // The variant row shows a dash when the board's model index is outside the model's list.
    auto *card = new SummaryCard(
        {
            {kelvora::tr(QStringLiteral("models.control_board_entry.name")), model->name, {}},
            {kelvora::tr(QStringLiteral("models.control_board_entry.info.firmware_version")),
             boardInfo->firmwareVersion,
             {}},
            {kelvora::tr(QStringLiteral("models.control_board_model.name")),
             variantName(*model, boardInfo->modelIndex),
             {}},
        },
        parent);
    card->setObjectName(QStringLiteral("summaryInfo"));
    return card;
}

} // namespace kelvora::SummaryUtils
