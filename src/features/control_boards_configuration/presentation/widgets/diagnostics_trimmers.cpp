/*
 * Builds the trimmers block as a titled column with one row for each trimmer the model counts,
 * with the translated name at the left and the received value, in bold, at the right.
 */
#include "features/control_boards_configuration/presentation/widgets/diagnostics_trimmers.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "core/theme/text_styles.h"
#include "features/control_boards_configuration/presentation/widgets/diagnostics_section.h"

namespace kelvora {

DiagnosticsTrimmers::DiagnosticsTrimmers(const ControlBoardDiagnostics &diagnostics, const QList<int> &trimmers,
                                         QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("diagnosticsTrimmers"));
    QVBoxLayout *column = DiagnosticsSection::begin(
        this, QStringLiteral("features.control_boards_configuration.presentation.widgets.diagnostics_trimmers.title"));
    // The count comes from the model, so a board that sent fewer values shows a dash for the rest,
    // and any extra values are ignored; a count of zero or less leaves only the title.
    for (int i = 0; i < diagnostics.trimmers.trimmersNumber; ++i) {
        auto *row = new QHBoxLayout;
        // shortText gives a dash when the model names fewer trimmers than it counts.
        auto *name = new QLabel(DiagnosticsSection::shortText(diagnostics.trimmers.translations, i), this);
        name->setFont(TextStyles::bodyLight.font());
        name->setWordWrap(true);
        row->addWidget(name, 1);
        auto *value = new QLabel(i < trimmers.size() ? QString::number(trimmers.at(i)) : QStringLiteral("-"), this);
        value->setObjectName(QStringLiteral("diagnosticsTrimmer_%1").arg(i));
        value->setFont(TextStyles::bodyHeavy.font());
        row->addWidget(value, 0, Qt::AlignRight);
        column->addLayout(row);
    }
}

} // namespace kelvora
