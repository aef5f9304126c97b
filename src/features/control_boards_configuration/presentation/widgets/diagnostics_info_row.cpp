/*
 * Lays out one LabeledText, and a second one only when both its label and its value are given, in
 * a margin-free row with 16 between them.
 */
#include "features/control_boards_configuration/presentation/widgets/diagnostics_info_row.h"

#include <QHBoxLayout>

#include "core/presentation/widgets/labeled_text.h"

namespace kelvora {

DiagnosticsInfoRow::DiagnosticsInfoRow(const QString &label, const QString &value, std::optional<QString> secondLabel,
                                       std::optional<QString> secondValue, QWidget *parent)
    : QWidget(parent), m_first(new LabeledText(label, value, this))
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(16);
    // Stretch 1 on each gives equal halves when both are shown, and top alignment keeps texts that
    // wrap to different heights level at the top.
    row->addWidget(m_first, 1, Qt::AlignTop);
    if (secondLabel && secondValue) {
        m_second = new LabeledText(*secondLabel, *secondValue, this);
        row->addWidget(m_second, 1, Qt::AlignTop);
    }
}

} // namespace kelvora
