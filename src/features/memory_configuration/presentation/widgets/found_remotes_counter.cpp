/*
 * Shows a row with a translated title, which wraps and takes the spare width, and a count at the
 * right. The count is any text the caller gives, set at construction and replaced with setCount.
 */
#include "features/memory_configuration/presentation/widgets/found_remotes_counter.h"

#include <QHBoxLayout>
#include <QLabel>

#include "core/extensions/string_extensions.h"
#include "core/theme/text_styles.h"

namespace kelvora {

FoundRemotesCounter::FoundRemotesCounter(const QString &count, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("foundRemotesCounter"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    auto *title = new QLabel(
        kelvora::tr(QStringLiteral("features.memory_configuration.presentation.widgets.remotes.found_remotes_counter."
                                   "title")),
        this);
    title->setObjectName(QStringLiteral("foundRemotesTitle"));
    title->setFont(TextStyles::subheaderHeavy.font());
    title->setWordWrap(true);
    row->addWidget(title, 1);
    m_count = new QLabel(count, this);
    m_count->setObjectName(QStringLiteral("foundRemotesCount"));
    m_count->setFont(TextStyles::subheaderHeavy.font());
    row->addWidget(m_count, 0, Qt::AlignRight | Qt::AlignVCenter);
}

void FoundRemotesCounter::setCount(const QString &count)
{
    // Only the count label changes; the title stays as built.
    m_count->setText(count);
}

QString FoundRemotesCounter::count() const
{
    // Returns the label's text as shown, so it gives back exactly what was last set.
    return m_count->text();
}

} // namespace kelvora
