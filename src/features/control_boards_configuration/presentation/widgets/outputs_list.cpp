/*
 * Turns an output's functions into ActionList cards and names the value that a function's nibble
 * selects. cards pairs function f with nibble f, so the nibbles are read by function index.
 * valueText and namesValue scan the function's values for the first exact match.
 */
#include "features/control_boards_configuration/presentation/widgets/outputs_list.h"

#include "core/extensions/string_extensions.h"

namespace kelvora {

QList<ActionListItem> OutputsList::cards(const ControlBoardOutput &output, const std::optional<QList<int>> &nibbles,
                                         const std::function<void(int function)> &onTap)
{
    QList<ActionListItem> items;
    for (qsizetype f = 0; f < output.functions.size(); ++f) {
        const ControlBoardOutputFunction &function = output.functions.at(f);
        ActionListItem item;
        item.title = kelvora::tr(function.text.short_);
        item.subtitle = QStringLiteral("N/A");
        // Functions beyond the number of nibbles received also keep N/A.
        if (nibbles && f < nibbles->size())
            item.subtitle = valueText(function, nibbles->at(f));
        item.objectName = QStringLiteral("outputCard%1").arg(f);
        // Each card passes its function's index to onTap.
        item.onTap = [onTap, f] { onTap(static_cast<int>(f)); };
        items.append(item);
    }
    return items;
}

QString OutputsList::valueText(const ControlBoardOutputFunction &function, int nibble)
{
    for (const ControlBoardOutputFunctionValue &value : function.values) {
        if (value.value == nibble)
            return kelvora::tr(value.text.short_);
    }
    // When no value matches, the number fills the translation's value placeholder.
    return kelvora::tr(
        QStringLiteral("features.control_boards_configuration.presentation.screens.outputs.unknown_value"),
        {{QStringLiteral("value"), QString::number(nibble)}});
}

bool OutputsList::namesValue(const ControlBoardOutputFunction &function, int nibble)
{
    return std::any_of(function.values.cbegin(), function.values.cend(),
                       [nibble](const ControlBoardOutputFunctionValue &value) { return value.value == nibble; });
}

} // namespace kelvora
