#pragma once

#include <any>
#include <functional>

#include <QString>

class QWidget;

namespace kelvora {

// The builders of a paged list, over items of any type.
class PagedChildBuilderDelegate {
public:
    using ErasedItemBuilder = std::function<QWidget *(QWidget *parent, const std::any &item, int index)>;

    PagedChildBuilderDelegate(ErasedItemBuilder itemBuilder, QString noItemsFoundText, std::function<void()> onRetry);
    virtual ~PagedChildBuilderDelegate() = default;

    QWidget *item(QWidget *parent, const std::any &item, int index) const;
    QWidget *firstPageProgress(QWidget *parent) const;
    QWidget *newPageProgress(QWidget *parent) const;
    QWidget *firstPageError(QWidget *parent) const;
    QWidget *newPageError(QWidget *parent) const;
    QWidget *noItemsFound(QWidget *parent) const;
    // Nothing follows the last item.
    QWidget *noMoreItems(QWidget *) const { return nullptr; }

    QString noItemsFoundText() const { return m_noItemsFoundText; }
    // For a list whose empty text depends on its filter; shown from the next load.
    void setNoItemsFoundText(QString text) { m_noItemsFoundText = std::move(text); }

private:
    ErasedItemBuilder m_itemBuilder;
    QString m_noItemsFoundText;
    std::function<void()> m_onRetry;
};

// The standard builders of every paged list of items of type T.
template <class T> class StandardPagedChildBuilderDelegate final : public PagedChildBuilderDelegate {
public:
    using ItemBuilder = std::function<QWidget *(QWidget *parent, const T &item, int index)>;

    StandardPagedChildBuilderDelegate(ItemBuilder itemBuilder, QString noItemsFoundText, std::function<void()> onRetry)
        : PagedChildBuilderDelegate(
              [builder = std::move(itemBuilder)](QWidget *parent, const std::any &item, int index) {
                  return builder(parent, std::any_cast<const T &>(item), index);
              },
              std::move(noItemsFoundText), std::move(onRetry))
    {
    }
};

} // namespace kelvora
