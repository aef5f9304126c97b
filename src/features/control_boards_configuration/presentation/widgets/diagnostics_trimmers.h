#pragma once

#include <QList>
#include <QWidget>

#include "models/entities/control_board_model_settings.h"

namespace kelvora {

// The board's trimmers: name at the left, value at the right.
class DiagnosticsTrimmers final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DiagnosticsTrimmers)
public:
    DiagnosticsTrimmers(const ControlBoardDiagnostics &diagnostics, const QList<int> &trimmers,
                        QWidget *parent = nullptr);
};

} // namespace kelvora
