#pragma once

#include <QList>
#include <QStringList>
#include <QWidget>

#include "models/entities/control_board_model_settings.h"

namespace kelvora {

// The board's physical DIP switches as upright switches that take no input,
// each captioned with its number and bit, in rows that wrap.
class DiagnosticsDipSwitches final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DiagnosticsDipSwitches)
public:
    DiagnosticsDipSwitches(const ControlBoardDiagnostics &diagnostics, const QList<int> &bits,
                           QWidget *parent = nullptr);

    // What each switch shows: on, and its caption.
    const QList<bool> &states() const { return m_states; }
    const QStringList &captions() const { return m_captions; }

private:
    QList<bool> m_states;
    QStringList m_captions;
};

} // namespace kelvora
