#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <QCoroTask>
#include <QList>
#include <QPointer>
#include <QTimer>

#include "core/presentation/base/base_secondary_screen.h"
#include "core/presentation/widgets/paging_controller.h"
#include "models/entities/gateway_simple.h"
#include "models/requests/find_all_request.h"

namespace kelvora {

class InternetDiscoveryUtils;
class PagedChildBuilderDelegate;
class PagedItemList;
class SearchField;
class TextController;

// The user's gateways from the cloud, page by page, with a search. Choosing
// one probes the board behind it and, when its module answered, opens the
// connection screen; one probe at a time.
class ControlBoardsDiscoveryInternetScreen final : public BaseSecondaryScreen {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ControlBoardsDiscoveryInternetScreen)
public:
    using FindGateways = std::function<QCoro::Task<QList<GatewaySimple>>(FindAllRequest request)>;

    static constexpr std::chrono::milliseconds searchDelay{500};

    ControlBoardsDiscoveryInternetScreen(FindGateways findGateways, std::shared_ptr<InternetDiscoveryUtils> utils,
                                         QWidget *parent = nullptr);
    ~ControlBoardsDiscoveryInternetScreen() override;

    SearchField *searchField() const { return m_search; }
    PagedItemList *listView() const { return m_list; }
    PagingController<GatewaySimple> *pagingController() const { return m_controller; }
    const std::optional<QString> &probing() const { return m_probing; }

    // Reloads from the first page, as the search, Enter and a pull do.
    void reload();

protected:
    void changeEvent(QEvent *event) override;

private:
    void retranslate();
    void select(const GatewaySimple &gateway);
    void setCardBusy(const QString &gatewayId, bool busy);
    QString noItemsText() const;

    static QCoro::Task<> loadPage(QPointer<ControlBoardsDiscoveryInternetScreen> self, PageRequest request);
    static QCoro::Task<> probeGateway(QPointer<ControlBoardsDiscoveryInternetScreen> self,
                                      std::shared_ptr<InternetDiscoveryUtils> utils, GatewaySimple gateway);

    FindGateways m_findGateways;
    std::shared_ptr<InternetDiscoveryUtils> m_utils;
    TextController *m_text;
    SearchField *m_search;
    PagingController<GatewaySimple> *m_controller;
    std::shared_ptr<PagedChildBuilderDelegate> m_delegate;
    PagedItemList *m_list;
    QTimer m_debounce;
    std::optional<QString> m_probing;
};

} // namespace kelvora
