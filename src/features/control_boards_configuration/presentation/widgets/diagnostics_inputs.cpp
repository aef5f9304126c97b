/*
 * Builds the inputs block of the diagnostics view as a titled column with one row for each input
 * type the model lists. Each row pairs the input's translated short name and received bit with a
 * Dot whose colour dotColor derives from that bit and the input's type. The colours are kept in
 * row order for dotColors().
 */
#include "features/control_boards_configuration/presentation/widgets/diagnostics_inputs.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include "core/extensions/string_extensions.h"
#include "core/presentation/widgets/kit_painting.h"
#include "core/theme/text_styles.h"
#include "features/control_boards_configuration/presentation/widgets/diagnostics_section.h"

namespace kelvora {

namespace {

class Dot final : public QWidget {
public:
    // A filled circle 16 by 16, inset by 1 pixel, in a colour fixed at construction.
    Dot(QColor color, QWidget *parent) : QWidget(parent), m_color(std::move(color)) { setFixedSize(16, 16); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_color);
        painter.drawEllipse(rect().adjusted(1, 1, -1, -1));
    }

private:
    QColor m_color;
};

} // namespace

QColor DiagnosticsInputs::dotColor(int bit, int type)
{
    // For example, type 1 with bit 1 is light grey, type 1 with bit 0 is green and type 0 with bit
    // 1 is red.
    if (bit == type)
        return kit::argb(0xFFE0E4E8);
    if (type == 1)
        return kit::argb(0xFF00CC00);
    if (type == 0)
        return kit::argb(0xFFDD052B);
    return kit::argb(0xFF91979D);
}

DiagnosticsInputs::DiagnosticsInputs(const ControlBoardDiagnostics &diagnostics, const QList<int> &inputs,
                                     QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("diagnosticsInputs"));
    QVBoxLayout *column = DiagnosticsSection::begin(
        this, QStringLiteral("features.control_boards_configuration.presentation.widgets.diagnostics_input.title"));
    const ControlBoardInput &description = diagnostics.inputs;
    // Rows follow the model's types list, not the bits received, so any bits beyond that list are
    // not shown.
    for (qsizetype i = 0; i < description.types.size(); ++i) {
        const int type = description.types.at(i);
        // A board that sent fewer bits than the model describes shows a dash.
        const bool known = i < inputs.size();
        // The -1 never reaches dotColor, because a row without a bit takes plain grey below.
        const int bit = known ? inputs.at(i) : -1;
        auto *row = new QHBoxLayout;
        row->setSpacing(8);
        auto *label = new QLabel(DiagnosticsSection::shortText(description.translations, i) + QStringLiteral(" (") +
                                     (known ? QString::number(bit) : QStringLiteral("-")) + QLatin1Char(')'),
                                 this);
        label->setObjectName(QStringLiteral("diagnosticsInput_%1").arg(i));
        label->setFont(TextStyles::bodyLight.font());
        label->setWordWrap(true);
        row->addWidget(label, 1);
        const QColor color = known ? dotColor(bit, type) : kit::argb(0xFF91979D);
        // Appended in row order, so dotColors() at index i belongs to input i.
        m_colors.append(color);
        row->addWidget(new Dot(color, this));
        column->addLayout(row);
    }
}

} // namespace kelvora
