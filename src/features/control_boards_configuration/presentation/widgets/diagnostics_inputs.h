#pragma once

#include <QColor>
#include <QList>
#include <QWidget>

#include "models/entities/control_board_model_settings.h"

namespace kelvora {

// The board's inputs: one row per input the model describes, its name and
// bit, and a dot that tells whether the input is at its rest level.
class DiagnosticsInputs final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DiagnosticsInputs)
public:
    DiagnosticsInputs(const ControlBoardDiagnostics &diagnostics, const QList<int> &inputs, QWidget *parent = nullptr);

    // Light grey at rest (bit equal to the type), else green for type 1,
    // red for type 0 and grey for any other type.
    static QColor dotColor(int bit, int type);

    QList<QColor> dotColors() const { return m_colors; }

private:
    QList<QColor> m_colors;
};

} // namespace kelvora
