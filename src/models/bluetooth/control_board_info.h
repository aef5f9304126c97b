#pragma once

#include <optional>

#include <QList>
#include <QString>
#include <QStringList>

#include "models/bluetooth/control_board_status.h"
#include "models/entities/control_board_model_settings.h"

namespace kelvora {

// A board's identity and live state, decoded from its board-information block.
struct ControlBoardInfo {
    int counter = 0;
    QString boardId;
    QString firmwareVersion;
    QList<ControlBoardWarning> warnings;
    int modelIndex = 0;
    QList<ControlBoardError1> errors1;
    QList<ControlBoardError2> errors2;
    ControlBoardAutomationStatus automationStatus = ControlBoardAutomationStatus::unknown;
    QList<int> inputs;              // 0 or 1 each; empty without diagnostics
    QList<int> physicalDipSwitches; // 16 entries of 0 or 1; empty without diagnostics
    QList<int> trimmers;            // 0..255 each; empty without diagnostics

    // Decodes a block of two-digit hexadecimal texts (either case). With the
    // model's diagnostics layout it also reads inputs, DIP switches and
    // trimmers. Throws HexRangeError for a block shorter than 24 bytes or an
    // index beyond it, HexFormatError for a text that is not two hex digits.
    static ControlBoardInfo fromHex(const QStringList &hex,
                                    const std::optional<ControlBoardDiagnostics> &diagnostics = std::nullopt);

    bool operator==(const ControlBoardInfo &) const = default;
};

} // namespace kelvora
