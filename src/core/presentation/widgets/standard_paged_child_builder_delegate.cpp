/*
 * Builds the widgets a paged list shows for each of its states. Items go through the stored
 * type-erased builder, both progress states get a centred spinner, both error states get a retry
 * view wired to the stored retry callback, and an empty list gets a centred, wrapped label. Every
 * builder makes a new widget owned by the given parent, and object names tell the states apart.
 */
#include "core/presentation/widgets/standard_paged_child_builder_delegate.h"

#include <QHBoxLayout>
#include <QLabel>

#include "core/extensions/string_extensions.h"
#include "core/presentation/widgets/kit_painting.h"
#include "core/presentation/widgets/retry_error.h"
#include "core/presentation/widgets/spinner.h"
#include "core/theme/text_styles.h"

namespace kelvora {

namespace {

// The spinner sits between two stretches, so it stays horizontally centred at any width the list
// gives the box; margin pads all four sides.
QWidget *centredSpinner(QWidget *parent, const QString &name, int margin)
{
    auto *box = new QWidget(parent);
    box->setObjectName(name);
    auto *layout = new QHBoxLayout(box);
    layout->setContentsMargins(margin, margin, margin, margin);
    layout->addStretch();
    layout->addWidget(new Spinner(36, 4, kit::argb(0xFFDD052B), box));
    layout->addStretch();
    return box;
}

} // namespace

PagedChildBuilderDelegate::PagedChildBuilderDelegate(ErasedItemBuilder itemBuilder, QString noItemsFoundText,
                                                     std::function<void()> onRetry)
    : m_itemBuilder(std::move(itemBuilder)), m_noItemsFoundText(std::move(noItemsFoundText)),
      m_onRetry(std::move(onRetry))
{
}

QWidget *PagedChildBuilderDelegate::item(QWidget *parent, const std::any &item, int index) const
{
    // The stored builder unwraps the item itself; in the typed subclass, an item of another type
    // makes std::any_cast throw std::bad_any_cast.
    return m_itemBuilder(parent, item, index);
}

QWidget *PagedChildBuilderDelegate::firstPageProgress(QWidget *parent) const
{
    return centredSpinner(parent, QStringLiteral("firstPageProgress"), 0);
}

QWidget *PagedChildBuilderDelegate::newPageProgress(QWidget *parent) const
{
    // A later page's spinner gets 16 pixels of padding on every side, while the first page's
    // spinner has none.
    return centredSpinner(parent, QStringLiteral("newPageProgress"), 16);
}

QWidget *PagedChildBuilderDelegate::firstPageError(QWidget *parent) const
{
    // Both error views share the same text and retry callback; only the object name separates the
    // first-page case from a later page.
    auto *view = new RetryError(kelvora::tr(QStringLiteral("failures.unknown")), m_onRetry, parent);
    view->setObjectName(QStringLiteral("firstPageError"));
    return view;
}

QWidget *PagedChildBuilderDelegate::newPageError(QWidget *parent) const
{
    auto *view = new RetryError(kelvora::tr(QStringLiteral("failures.unknown")), m_onRetry, parent);
    view->setObjectName(QStringLiteral("newPageError"));
    return view;
}

QWidget *PagedChildBuilderDelegate::noItemsFound(QWidget *parent) const
{
    // The text is read when the label is built, so setNoItemsFoundText affects only labels built
    // afterwards.
    auto *label = new QLabel(m_noItemsFoundText, parent);
    label->setObjectName(QStringLiteral("noItemsFound"));
    label->setFont(TextStyles::subheaderLight.font());
    label->setStyleSheet(QStringLiteral("color: #91979D;"));
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    return label;
}

} // namespace kelvora
