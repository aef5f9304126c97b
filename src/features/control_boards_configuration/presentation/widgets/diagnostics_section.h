#pragma once

#include <QList>
#include <QString>

#include "models/entities/control_board_model_settings.h"

class QVBoxLayout;
class QWidget;

namespace kelvora {

// What the diagnostics blocks share: a titled column, and the names the
// model gives their entries.
namespace DiagnosticsSection {

// Lays out `section` as its translated title above rows 4 apart; gives the column.
QVBoxLayout *begin(QWidget *section, const QString &titleKey);

// The translated short text of entry i, or a dash where the model has none.
QString shortText(const QList<ParamsText> &translations, qsizetype i);

} // namespace DiagnosticsSection

} // namespace kelvora
