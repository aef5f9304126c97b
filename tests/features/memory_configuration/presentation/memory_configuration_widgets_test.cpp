/*
 * Exercises the memory configuration widgets on their own. It checks the order of the remotes
 * list, the toggling of its selection, the found-remotes indicator and its reversed order, and the
 * rule that a loading memory card ignores taps. A gallery test then renders them together at two
 * widths and saves pictures. The fixture switches the texts to English before each test so literal
 * English strings can be compared, and restores them afterwards. Row clicks land at the centre of
 * a row's rectangle, in the view's viewport coordinates.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <QScrollArea>
#include <QTest>
#include <QVBoxLayout>

#include "core/localization/translations.h"
#include "core/localization/translations_loader.h"
#include "core/presentation/widgets/action_list_tile.h"
#include "features/memory_configuration/presentation/widgets/address_chip.h"
#include "features/memory_configuration/presentation/widgets/found_remotes_counter.h"
#include "features/memory_configuration/presentation/widgets/found_remotes_list.h"
#include "features/memory_configuration/presentation/widgets/memory_card.h"
#include "features/memory_configuration/presentation/widgets/operation_choice_card.h"
#include "features/memory_configuration/presentation/widgets/remote_list_view.h"
#include "features/memory_configuration/presentation/widgets/remotes_list.h"
#include "features/memory_configuration/presentation/widgets/search_remotes_indicator.h"
#include "support/english_texts.h"
#include "support/pictures.h"
#include "support/screen_support.h"
#include "support/test_fixture.h"

namespace kelvora {
namespace {

// Builds a remote whose name is "Remote " followed by its code; the type defaults to physical, so
// only virtual remotes need the second argument.
Remote remote(const QString &code, RemoteType type = RemoteType::physical)
{
    Remote r;
    r.code = code;
    r.name = QStringLiteral("Remote ") + code;
    r.type = type;
    return r;
}

// Keeps the list's order, so order checks compare plain string lists.
QStringList codesOf(const QList<Remote> &remotes)
{
    QStringList codes;
    for (const Remote &r : remotes)
        codes.append(r.code);
    return codes;
}

class MemoryConfigurationWidgetsTest : public test::KelvoraTest {
protected:
    void SetUp() override
    {
        KelvoraTest::SetUp();
        // Runs after the base SetUp, and TearDown undoes it before the base TearDown, so the text
        // switch is nested inside the fixture's own setup.
        englishTexts.use();
    }
    void TearDown() override
    {
        englishTexts.restore();
        KelvoraTest::TearDown();
    }

    void click(RemoteListView *view, int row)
    {
        // The row is a shown row, after the list's own ordering, not an index into the list given
        // to setRemotes.
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->rowRect(row).center());
    }

    test::EnglishTexts englishTexts;
};

TEST_F(MemoryConfigurationWidgetsTest, RemotesListPutsPhysicalFirstLatestFirstAndTogglesItsSelection)
{
    RemotesList list;
    list.resize(390, 600);
    QList<QList<Remote>> reported;
    QList<QString> tapped;
    list.setOnSelectionChanged([&](const QList<Remote> &selected) { reported.append(selected); });
    list.setOnTap([&](const Remote &r, int position) { tapped.append(r.code + "@" + QString::number(position)); });
    // Input 1(physical), 2(virtual), 3(physical), 4(virtual) gives physical remotes newest first
    // (3, 1), then virtual newest first (4, 2).
    list.setRemotes({remote("1"), remote("2", RemoteType::virtual_), remote("3"), remote("4", RemoteType::virtual_)});
    EXPECT_EQ(codesOf(list.shownRemotes()), QStringList({"3", "1", "4", "2"}));
    list.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));

    // Row 1 shows remote "1". The expected position is 0, not the row: 0 is that remote's index in
    // the list passed to setRemotes.
    click(list.view(), 1);
    EXPECT_EQ(tapped, QStringList({"1@0"})) << "outside selection mode a tap opens the remote, told its position";
    EXPECT_TRUE(reported.isEmpty());

    list.setSelectionMode(true);
    // Rows 2, 0, 2 are remotes 4, 3, 4. The reports are therefore [4], then [4, 3], then [3] once
    // the second click on row 2 unticks 4.
    click(list.view(), 2);
    click(list.view(), 0);
    click(list.view(), 2);
    ASSERT_EQ(reported.size(), 3);
    EXPECT_EQ(codesOf(reported[1]), QStringList({"4", "3"})) << "in the order they were ticked";
    EXPECT_EQ(codesOf(list.selectedRemotes()), QStringList({"3"}));
    EXPECT_EQ(tapped.size(), 1) << "in selection mode a tap only toggles";

    // Only the selection is checked here; the report list is left as it was.
    list.setSelectionMode(false);
    EXPECT_TRUE(list.selectedRemotes().isEmpty()) << "leaving selection mode forgets the selection";
}

TEST_F(MemoryConfigurationWidgetsTest, FoundRemotesShowTheLastFoundFirstUnderTheIndicator)
{
    FoundRemotesList found;
    found.resize(390, 400);
    // With the flags (false, true) the indicator shows the connecting text. The found remotes are
    // reversed, so 100, 200 shows as 200, 100.
    found.setState(false, true, {remote("100"), remote("200")});
    EXPECT_FALSE(found.indicator()->isHidden());
    EXPECT_EQ(found.indicator()->text(), "Connecting to the board...");
    EXPECT_EQ(codesOf(found.view()->remoteModel()->remotes()), QStringList({"200", "100"}));
    // Flags (true, false) switch the text to listening; all three remotes are listed.
    found.setState(true, false, {remote("100"), remote("200"), remote("300")});
    EXPECT_EQ(found.indicator()->text(), "Listening: press a remote near the board.");
    EXPECT_EQ(found.view()->remoteModel()->rowCount(), 3);
    // Both flags false hides the indicator, and an empty list empties the model.
    found.setState(false, false, {});
    EXPECT_TRUE(found.indicator()->isHidden());
    EXPECT_EQ(found.view()->remoteModel()->rowCount(), 0);
}

TEST_F(MemoryConfigurationWidgetsTest, MemoryCardTakesNoTapWhileItLoads)
{
    int taps = 0;
    // The idle card has no address (std::nullopt) and is not loading, so its tap counts. The
    // loading card has an address and the true flag, so its tap is dropped and the count ends at
    // 1.
    MemoryCard idle(QStringLiteral("Gate"), std::nullopt, QStringLiteral("30"), QStringLiteral("ROLL"), false,
                    [&] { ++taps; });
    MemoryCard loading(QStringLiteral("Gate"), QStringLiteral("Via Roma 1"), QStringLiteral("30"),
                       QStringLiteral("ROLL"), true, [&] { ++taps; });
    idle.tile()->click();
    loading.tile()->click();
    EXPECT_EQ(taps, 1);
    EXPECT_EQ(idle.findChild<AddressChip *>(), nullptr) << "no address, no chip";
    ASSERT_NE(loading.findChild<AddressChip *>(), nullptr);
    // The loading card carries a child named "rowSpinner"; this check reads it by that object
    // name.
    EXPECT_NE(loading.findChild<QWidget *>(QStringLiteral("rowSpinner")), nullptr);
}

// The widgets together, at the smallest window and a wide one, for review.
TEST_F(MemoryConfigurationWidgetsTest, Gallery)
{
    // Each width is reused in the picture's file name, so the two sizes give two files.
    for (const QSize size : {QSize(390, 696), QSize(780, 900)}) {
        QWidget window;
        window.resize(size);
        window.setObjectName(QStringLiteral("gallery"));
        // The object name scopes the background rule to the window itself, so child widgets keep
        // their own styles.
        window.setStyleSheet(QStringLiteral("#gallery { background: #F7F8F9; }"));
        auto *column = new QVBoxLayout(&window);
        column->setSpacing(12);
        column->addWidget(new OperationChoiceCard(QStringLiteral("Create a new memory"), AppIcon::Add, [] {}));
        column->addWidget(new MemoryCard(QStringLiteral("Condominium gate with a rather long name to elide"),
                                         QStringLiteral("Via Giuseppe Garibaldi 114, Torino"), QStringLiteral("30"),
                                         QStringLiteral("ROLL CODE"), false, [] {}));
        column->addWidget(new MemoryCard(QStringLiteral("Garage"), std::nullopt, QStringLiteral("250"),
                                         QStringLiteral("FIX"), true, [] {}));
        column->addWidget(new FoundRemotesCounter(QStringLiteral("3")));
        auto *found = new FoundRemotesList;
        found->setState(true, false,
                        {remote("1048577"), remote("2097153"), remote("3145729"), remote("4194305"), remote("5")});
        // Both lists get stretch 1, so they share the height left over by the fixed cards.
        column->addWidget(found, 1);
        auto *list = new RemotesList;
        list->setRemotes({remote("11"), remote("12", RemoteType::virtual_), remote("13")});
        list->setSelectionMode(true);
        column->addWidget(list, 1);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        // Waits for layout and painting to settle before grabbing, so the picture is not taken
        // half drawn.
        ASSERT_TRUE(test::settleForPicture(&window));
        ASSERT_TRUE(test::savePicture(
            window.grab(), screenshotDir() + QStringLiteral("/memory_configuration_widgets_%1.png").arg(size.width())));
    }
}

} // namespace
} // namespace kelvora
