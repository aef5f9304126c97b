#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <QPainter>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

#include "core/presentation/widgets/paged_list_model.h"
#include "core/presentation/widgets/paging_controller.h"
#include "support/model_rules_check.h"
#include "support/pictures.h"
#include "support/run_task.h"
#include "support/test_fixture.h"

namespace kelvora {
namespace {

using test::waitUntil;

// One row a remote name, as the long lists draw theirs.
class NameDelegate final : public QStyledItemDelegate {
public:
    explicit NameDelegate(const PagingController<QString> *controller) : m_controller(controller) {}

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const int row = index.data(PagedListModel::ItemRole).toInt();
        painter->drawText(option.rect.adjusted(16, 0, -16, 0), Qt::AlignVCenter, m_controller->item(row));
    }
    QSize sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const override { return {390, 56}; }

private:
    const PagingController<QString> *m_controller;
};

// Pages of 20 names, five pages in all, answered when the test says so.
class PagedListModelTest : public test::KelvoraTest {
protected:
    void SetUp() override
    {
        KelvoraTest::SetUp();
        QObject::connect(&controller, &PagingControllerBase::pageRequested, &controller,
                         [this](const PageRequest &request) { requests.append(request); });
        view = std::make_unique<PagedItemView>(new PagedListModel(&controller), new NameDelegate(&controller));
        view->resize(390, 696);
    }

    void answer()
    {
        ASSERT_FALSE(requests.isEmpty());
        const PageRequest request = requests.takeFirst();
        QList<QString> names;
        for (int i = 0; i < 20; ++i)
            names.append(QStringLiteral("Remote %1").arg((request.pageKey - 1) * 20 + i + 1));
        if (request.pageKey == 5)
            controller.appendLastPage(request, names);
        else
            controller.appendPage(request, names, request.pageKey + 1);
    }

    int rows() const { return view->model()->rowCount(); }

    PagingController<QString> controller;
    QList<PageRequest> requests;
    std::unique_ptr<PagedItemView> view;
};

TEST_F(PagedListModelTest, RowsFollowThePagesAndTheEndOfTheListAsksForTheNext)
{
    EXPECT_TRUE(requests.isEmpty()) << "nothing is asked before the list shows";
    view->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    ASSERT_EQ(requests.size(), 1);
    EXPECT_EQ(requests.first().pageKey, 1);
    QSignalSpy inserted(view->model(), &QAbstractItemModel::rowsInserted);
    answer();
    EXPECT_EQ(rows(), 20);
    EXPECT_EQ(inserted.size(), 1) << "a page adds rows, it does not rebuild the list";
    EXPECT_TRUE(test::holdsFor(std::chrono::milliseconds(20), [&] { return requests.isEmpty(); }))
        << "a full screen asks for nothing more";
    ASSERT_TRUE(test::savePicture(view->grab(), screenshotDir() + "/paged_list_model.png"));

    // Scrolled to the end: the next page, once, until the last.
    QScrollBar *bar = view->verticalScrollBar();
    for (int page = 2; page <= 5; ++page) {
        // The view lays the new rows out after the page lands.
        ASSERT_TRUE(waitUntil([&] { return bar->maximum() >= (page - 1) * 20 * 56 - 696; })) << page;
        bar->setValue(bar->maximum());
        ASSERT_TRUE(waitUntil([&] { return !requests.isEmpty(); })) << page;
        EXPECT_EQ(requests.first().pageKey, page);
        bar->setValue(0);
        bar->setValue(bar->maximum());
        EXPECT_EQ(requests.size(), 1) << "one request while a page loads";
        answer();
        EXPECT_EQ(rows(), page * 20);
    }
    ASSERT_TRUE(waitUntil([&] { return bar->maximum() >= 100 * 56 - 696; }));
    bar->setValue(bar->maximum());
    EXPECT_TRUE(test::holdsFor(std::chrono::milliseconds(20), [&] { return requests.isEmpty(); }))
        << "the last page ends the list";
    EXPECT_EQ(controller.item(99), "Remote 100");

    // A refresh starts the list anew and a stale answer never lands in it.
    const PageRequest stale{5, controller.generation()};
    controller.refresh();
    EXPECT_EQ(rows(), 0);
    EXPECT_FALSE(controller.appendLastPage(stale, {QStringLiteral("late")}));
    answer();
    EXPECT_EQ(rows(), 20);
    EXPECT_EQ(controller.item(0), "Remote 1");
}

// Under Qt's model checks (which also ask for more rows themselves): pages
// landing, the end of the list and a new start keep every rule.
TEST_F(PagedListModelTest, PagesAndANewStartKeepQtsModelRules)
{
    const test::ModelRulesCheck rules(view->model());
    view->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    for (int round = 0; round < 2; ++round) {
        ASSERT_TRUE(waitUntil([&] {
            while (!requests.isEmpty())
                answer();
            view->verticalScrollBar()->setValue(view->verticalScrollBar()->maximum());
            return controller.status() == PagingStatus::completed;
        }));
        EXPECT_EQ(rows(), 100);
        requests.clear();
        controller.refresh();
    }
}

// The check the paged lists run under reports a model that breaks Qt's rules.
TEST(ModelRulesCheck, ReportsAModelThatBreaksQtsRules)
{
    class NegativeRows final : public QAbstractListModel {
    public:
        int rowCount(const QModelIndex &) const override { return -1; }
        QVariant data(const QModelIndex &, int) const override { return {}; }
    };
    EXPECT_NONFATAL_FAILURE(
        {
            NegativeRows model;
            test::ModelRulesCheck rules(&model);
        },
        "the model breaks a rule");
}

} // namespace
} // namespace kelvora
