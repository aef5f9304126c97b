/*
 * Helpers shared by the diagnostics blocks: begin gives a section a margin-free column headed by
 * its translated title, and shortText turns an entry index into that entry's translated short
 * name.
 */
#include "features/control_boards_configuration/presentation/widgets/diagnostics_section.h"

#include <QLabel>
#include <QVBoxLayout>
#include <QWidget>

#include "core/extensions/string_extensions.h"
#include "core/theme/text_styles.h"

namespace kelvora::DiagnosticsSection {

QVBoxLayout *begin(QWidget *section, const QString &titleKey)
{
    auto *column = new QVBoxLayout(section);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    auto *title = new QLabel(kelvora::tr(titleKey), section);
    title->setObjectName(QStringLiteral("diagnosticsSectionTitle"));
    title->setFont(TextStyles::subheaderHeavy.font());
    title->setWordWrap(true);
    column->addWidget(title);
    // The extra 4 added to the spacing sets the title 8 above the first row.
    column->addSpacing(4);
    return column;
}

QString shortText(const QList<ParamsText> &translations, qsizetype i)
{
    // Any index out of range, including a negative one, gives a dash instead of reading outside
    // the list.
    if (i < 0 || i >= translations.size())
        return QStringLiteral("-");
    return kelvora::tr(translations.at(i).short_);
}

} // namespace kelvora::DiagnosticsSection
