#include <gtest/gtest.h>

#include <functional>

#include <QDir>
#include <QImage>
#include <QLabel>
#include <QTest>
#include <QVBoxLayout>

#include "core/config/env.h"
#include "core/localization/localization_layer.h"
#include "core/localization/translation_cache_service.h"
#include "core/localization/translations.h"
#include "core/localization/translations_loader.h"
#include "core/platform/preferences_store.h"
#include "core/presentation/base/base_loading_screen.h"
#include "core/presentation/base/base_primary_screen.h"
#include "core/presentation/base/base_secondary_screen.h"
#include "core/presentation/screens/splash.h"
#include "core/presentation/widgets/action_list.h"
#include "core/presentation/widgets/base_heading.h"
#include "core/presentation/widgets/base_primary_app_bar.h"
#include "core/presentation/widgets/base_secondary_app_bar.h"
#include "core/presentation/widgets/breadcrumb.h"
#include "core/presentation/widgets/confirm_dialog.h"
#include "core/presentation/widgets/control_board_card.h"
#include "core/presentation/widgets/custom_action_button.h"
#include "core/presentation/widgets/custom_alert.h"
#include "core/presentation/widgets/custom_checkbox_field.h"
#include "core/presentation/widgets/custom_circular_progress_indicator.h"
#include "core/presentation/widgets/custom_dropdown_field.h"
#include "core/presentation/widgets/custom_elevated_button.h"
#include "core/presentation/widgets/custom_fab.h"
#include "core/presentation/widgets/custom_menu.h"
#include "core/presentation/widgets/custom_primary_button.h"
#include "core/presentation/widgets/custom_slider.h"
#include "core/presentation/widgets/custom_small_button.h"
#include "core/presentation/widgets/custom_switch.h"
#include "core/presentation/widgets/custom_text_field.h"
#include "core/presentation/widgets/icon_view.h"
#include "core/presentation/widgets/labeled_text.h"
#include "core/presentation/widgets/labeled_text_field.h"
#include "core/presentation/widgets/paged_list_view.h"
#include "core/presentation/widgets/paging_controller.h"
#include "core/presentation/widgets/password_bottom_sheet.h"
#include "core/presentation/widgets/popup_menu.h"
#include "core/presentation/widgets/retry_error.h"
#include "core/presentation/widgets/search_field.h"
#include "core/presentation/widgets/standard_paged_child_builder_delegate.h"
#include "core/presentation/widgets/summary_card.h"
#include "core/presentation/widgets/svg_picture.h"
#include "core/presentation/widgets/text_controller.h"
#include "core/presentation/widgets/toast.h"
#include "core/presentation/widgets/validators.h"
#include "core/theme/text_styles.h"
#include "features/settings/cubits/locale_cubit.h"
#include "features/settings/presentation/screens/locale_screen.h"
#include "services/locale_service.h"
#include "support/cloud_double.h"
#include "support/fake_connectivity_source.h"
#include "support/run_task.h"
#include "support/test_fixture.h"

namespace kelvora {
namespace {

// A picture counts as blank when every pixel has the colour of the first.
bool isBlank(const QImage &image)
{
    const QRgb first = image.pixel(0, 0);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixel(x, y) != first)
                return false;
        }
    }
    return true;
}

struct Sample {
    QString name;
    std::function<QWidget *(QWidget *parent)> make;
    int height = 0;
};

class KitGalleryTest : public test::KelvoraTest {
protected:
    // Renders each sample on a white page 390 wide and writes it as a PNG file.
    void render(const QList<Sample> &samples)
    {
        const QDir dir(screenshotDir());
        for (const Sample &sample : samples) {
            QWidget page;
            page.setAttribute(Qt::WA_StyledBackground);
            page.setStyleSheet(QStringLiteral("QWidget#page { background: white; }"));
            page.setObjectName(QStringLiteral("page"));
            auto *layout = new QVBoxLayout(&page);
            layout->setContentsMargins(16, 16, 16, 16);
            QWidget *widget = sample.make(&page);
            layout->addWidget(widget, sample.height > 0 ? 1 : 0);
            if (sample.height <= 0)
                layout->addStretch();
            page.resize(390, sample.height > 0 ? sample.height : qMax(page.sizeHint().height(), 80));
            page.show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
            QTest::qWait(30);
            const QImage image = page.grab().toImage();
            const QString file = dir.filePath(QStringLiteral("kit_%1.png").arg(sample.name));
            ASSERT_TRUE(image.save(file)) << file.toStdString();
            EXPECT_FALSE(isBlank(image)) << sample.name.toStdString();
            // The element itself draws something, not just the page.
            EXPECT_FALSE(isBlank(widget->grab().toImage())) << sample.name.toStdString();
        }
    }

    static QWidget *column(QWidget *parent, const QList<QWidget *> &children, int spacing = 16)
    {
        auto *box = new QWidget(parent);
        auto *layout = new QVBoxLayout(box);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(spacing);
        for (QWidget *child : children) {
            child->setParent(box);
            layout->addWidget(child);
        }
        return box;
    }
};

TEST_F(KitGalleryTest, ControlsRenderToPictures)
{
    render({
        {QStringLiteral("buttons"),
         [](QWidget *parent) {
             auto *loading = new CustomPrimaryButton(QStringLiteral("Sign in"));
             loading->setLoading(true);
             auto *disabled = new CustomElevatedButton(QStringLiteral("Diagnostics"), QColor::fromRgba(0xFFFCEEC6),
                                                       QColor::fromRgba(0xFFF3BB1C), IconSpec{AppIcon::Settings, 24, QColor()});
             disabled->setEnabled(false);
             auto *busy = new CustomElevatedButton(QStringLiteral("Write on device"), QColor::fromRgba(0xFFCEEFCE),
                                                   QColor::fromRgba(0xFF2D912C));
             busy->setLoading(true);
             auto *fab = new CustomFAB(CustomFABType::large, AppIcon::Edit, QColor::fromRgba(0xFFE8E8E8),
                                       QColor::fromRgba(0x801E1D1C));
             fab->setLabel(QStringLiteral("Edit"), TextStyles::bodyHeavy.font(), QColor::fromRgba(0x801E1D1C));
             return column(parent,
                           {new CustomPrimaryButton(QStringLiteral("Sign in")), loading,
                            new CustomElevatedButton(QStringLiteral("Load configuration"),
                                                     QColor::fromRgba(0xFFCCECF8), QColor::fromRgba(0xFF33B5E5),
                                                     IconSpec{AppIcon::Add, 24, QColor::fromRgba(0xFF33B5E5)}),
                            disabled, busy,
                            new CustomSmallButton(AppIcon::Add, QColor::fromRgba(0x1ADD052B),
                                                  QColor::fromRgba(0xFFDD052B), QStringLiteral("Add")),
                            new CustomSmallButton(AppIcon::Delete, QColor::fromRgba(0xFFFBCDCD),
                                                  QColor::fromRgba(0xFFF03738)),
                            new CustomActionButton(QStringLiteral("Save")), fab,
                            new CustomFAB(CustomFABType::small, AppIcon::Delete, QColor::fromRgba(0xFFFBCDCD),
                                          QColor::fromRgba(0xFFF03738))});
         }},
        {QStringLiteral("fields"),
         [](QWidget *parent) {
             auto *withError = new CustomTextField(QStringLiteral("name"));
             withError->setValidator(Validators::required(QStringLiteral("Name is required")));
             withError->validate();
             auto *password = new CustomTextField(QStringLiteral("password"), QStringLiteral("secret"));
             password->setObscureText(true);
             password->setSuffix(new IconView(AppIcon::Eye, 24, QColor::fromRgba(0xFF91979D)));
             auto *floating = new CustomTextField(QStringLiteral("email"), QStringLiteral("tech@example.com"));
             floating->setLabel(QStringLiteral("E-mail"));
             auto *empty = new CustomTextField(QStringLiteral("city"));
             empty->setLabel(QStringLiteral("City"));
             auto *controller = new TextController(QString(), parent);
             return column(parent,
                           {new LabeledField(QStringLiteral("Name"), withError),
                            new LabeledField(QStringLiteral("Password"), password, nullptr, 8), floating, empty,
                            new SearchField(controller, QStringLiteral("Search")),
                            new CustomDropdownField(QStringLiteral("type"),
                                                    {{QVariant(), QStringLiteral("Select")},
                                                     {QStringLiteral("byte"), QStringLiteral("Byte")}}),
                            new CustomCheckboxField(QStringLiteral("terms"), QStringLiteral("I accept"), true),
                            new LabeledText(QStringLiteral("Firmware"), QStringLiteral("1.4.2"))});
         }},
        {QStringLiteral("controls"),
         [](QWidget *parent) {
             return column(parent, {new CustomSlider(0, 10, 4), new CustomSwitch(true), new CustomSwitch(false),
                                    new CustomPopupMenu({{AppIcon::Wrench, QStringLiteral("Advanced mode"), {}}})});
         }},
    });
}

TEST_F(KitGalleryTest, FeedbackAndListsRenderToPictures)
{
    render({
        {QStringLiteral("toasts"),
         [](QWidget *parent) {
             auto *box = new QWidget(parent);
             box->setMinimumHeight(420);
             ToastLayer *layer = ToastLayer::of(box);
             layer->add(ToastType::error, QStringLiteral("Error"), QStringLiteral("Something went wrong"));
             layer->add(ToastType::success, QStringLiteral("Success"), QStringLiteral("Board saved"));
             layer->add(ToastType::info, QStringLiteral("Info"), QStringLiteral("A message"));
             layer->add(ToastType::warning, QStringLiteral("Warning"), QStringLiteral("No connection"));
             return box;
         },
         460},
        {QStringLiteral("dialog"),
         [](QWidget *parent) {
             auto *backdrop = new QWidget(parent);
             backdrop->setObjectName(QStringLiteral("backdrop"));
             backdrop->setAttribute(Qt::WA_StyledBackground);
             backdrop->setStyleSheet(QStringLiteral("#backdrop { background: rgba(0,0,0,110); }"));
             auto *layout = new QVBoxLayout(backdrop);
             layout->addWidget(new ConfirmDialog(QStringLiteral("miscellaneous.dialogs.confirm.title"),
                                                 QStringLiteral("miscellaneous.dialogs.confirm.subtitle.unsaved_changes"),
                                                 QStringLiteral("miscellaneous.buttons.confirm"),
                                                 QStringLiteral("miscellaneous.buttons.back")));
             return backdrop;
         }},
        {QStringLiteral("alert_retry"),
         [](QWidget *parent) {
             return column(parent, {new CustomAlert(QStringLiteral("Memory full"),
                                                    QStringLiteral("Remove a remote before adding another one.")),
                                    new RetryError(QStringLiteral("failures.unknown"), [] {})});
         }},
        {QStringLiteral("lists"),
         [](QWidget *parent) {
             ActionListItem home;
             home.icon = AppIcon::Link;
             home.title = QStringLiteral("Home page");
             ActionListItem boards;
             boards.picture = [](QWidget *p) {
                 return new SvgPicture(SvgPicture::assetResource(QStringLiteral("assets/icons/board.svg")),
                                       QSize(24, 24), {}, p);
             };
             boards.title = QStringLiteral("Control boards");
             boards.subtitle = QStringLiteral("Saved entries");
             ActionListItem off;
             off.icon = AppIcon::MemoryCard;
             off.title = QStringLiteral("Disabled row");
             off.enabled = false;
             ActionListItem dotted;
             dotted.title = QStringLiteral("Dotted list row");
             return column(parent,
                           {new ActionList({home, boards, off}), new ActionList({dotted}, std::nullopt, true),
                            new SummaryCard({{QStringLiteral("Model"), QStringLiteral("Board 24V"), {}},
                                             {QStringLiteral("Address"),
                                              QStringLiteral("A long address that wraps onto a second line"), {}}}),
                            new ControlBoardCard(QStringLiteral("Main gate"), QStringLiteral("Board 24V"),
                                                 QStringLiteral("Via Roma 1, Milano")),
                            new ControlBoardCard(QStringLiteral("Garage door with a very long name that is cut"),
                                                 QStringLiteral("Board 230V"), QStringLiteral("Via Po 2"), true),
                            new Breadcrumb({QStringLiteral("firmware"), QStringLiteral("boards"),
                                            QStringLiteral("v2")})});
         }},
        {QStringLiteral("progress"),
         [](QWidget *parent) {
             auto *row = new QWidget(parent);
             auto *layout = new QHBoxLayout(row);
             layout->addWidget(new CustomCircularProgressIndicator(false, 0.42, 42));
             layout->addWidget(new CustomCircularProgressIndicator(true));
             return row;
         }},
        {QStringLiteral("paged_list"),
         [](QWidget *parent) {
             auto *controller = new PagingController<QString>(1, parent);
             auto delegate = std::make_shared<StandardPagedChildBuilderDelegate<QString>>(
                 [](QWidget *p, const QString &value, int) {
                     return new ControlBoardCard(value, QStringLiteral("Board 24V"), QStringLiteral("Via Roma"),
                                                 false, p);
                 },
                 QStringLiteral("No items found"), [] {});
             QObject::connect(controller, &PagingControllerBase::pageRequested, parent,
                              [controller](const PageRequest &request) {
                                  controller->appendPage(request, {QStringLiteral("Gate 1"), QStringLiteral("Gate 2")},
                                                         request.pageKey + 1);
                              });
             auto *list = new PagedListView(controller, delegate, parent);
             list->setSpacing(8);
             return list;
         },
         400},
    });
}

TEST_F(KitGalleryTest, ScaffoldsRenderToPictures)
{
    // The menu translates its own texts: show the shipped English ones rather than keys.
    Translations &translations = Translations::instance();
    const QString previousLanguage = translations.languageCode();
    const QJsonObject previousTable = translations.table();
    translations.setTable(QStringLiteral("en"),
                          TranslationsLoader::loadAsset(TranslationsLoader::bundledAssetPath(), QStringLiteral("en")));
    render({
        {QStringLiteral("primary_screen"),
         [](QWidget *parent) {
             return new BasePrimaryScreen(new BasePrimaryAppBar(QStringLiteral("Saved control boards of the site")),
                                          new ControlBoardCard(QStringLiteral("Main gate"), QStringLiteral("Board 24V"),
                                                               QStringLiteral("Via Roma 1")),
                                          QMargins(16, 16, 16, 16), parent);
         },
         500},
        {QStringLiteral("secondary_screen"),
         [](QWidget *parent) {
             auto *fab = new CustomFAB(CustomFABType::large, AppIcon::Edit, QColor::fromRgba(0xFFE8E8E8),
                                       QColor::fromRgba(0x801E1D1C));
             fab->setLabel(QStringLiteral("Edit"), TextStyles::bodyHeavy.font(), QColor::fromRgba(0x801E1D1C));
             return new BaseSecondaryScreen(
                 new BaseSecondaryAppBar(true, new CustomActionButton(QStringLiteral("Save"))),
                 new BaseHeading(QStringLiteral("Firmware"), QStringLiteral("Choose a folder"),
                                 new Breadcrumb({QStringLiteral("firmware"), QStringLiteral("boards")})),
                 new SummaryCard({{QStringLiteral("Model"), QStringLiteral("Board 24V"), {}}}), fab, true, parent);
         },
         500},
        {QStringLiteral("loading_screen"),
         [](QWidget *parent) {
             return new BaseLoadingScreen(new BaseSecondaryAppBar(false),
                                          new BaseHeading(QStringLiteral("Uploading"), QStringLiteral("Keep the board on"),
                                                          nullptr, Qt::AlignHCenter),
                                          new CustomCircularProgressIndicator(false, 0.42, 42), parent);
         },
         500},
        {QStringLiteral("menu"), [](QWidget *parent) { return new CustomMenu(parent); }, 600},
        {QStringLiteral("pin_sheet"),
         [](QWidget *parent) {
             auto *sheet = new PasswordBottomSheet(QStringLiteral("Wrong PIN"), QStringLiteral("123456"),
                                                   QStringLiteral("Enter the board's PIN"), QStringLiteral("PIN"),
                                                   parent);
             QTest::keyClicks(sheet->pinField(), QStringLiteral("12345"));
             QTest::keyClick(sheet->pinField(), Qt::Key_Return);
             return sheet;
         }},
        {QStringLiteral("splash"), [](QWidget *parent) { return new SplashScreen(parent); }, 300},
    });
    translations.setTable(previousLanguage, previousTable);
}

TEST_F(KitGalleryTest, LanguageScreenRendersToPicture)
{
    test::CloudDouble cloud;
    ASSERT_TRUE(cloud.start());
    QJsonArray offered;
    for (const auto &[code, name] : {std::pair{"it", "Italiano"}, std::pair{"en", "English"},
                                     std::pair{"de", "Deutsch"}, std::pair{"fr", "Français"},
                                     std::pair{"pt", "Português"}})
        offered.append(QJsonObject{{"code", code}, {"name", name}, {"isDefault", QLatin1String(code) == "it"}});
    cloud.state().seed(QJsonObject{{"locales", offered}});
    test::useCloudDouble(cloud);
    serviceLocator().registerSingleton(std::make_shared<TranslationCacheService>(tempPath("translations")));
    auto locales = std::make_shared<LocaleService>();
    serviceLocator().registerSingleton(locales);
    test::runTask(locales->refreshLocales());
    PreferencesStore::platform()->setString(PreferenceKeys::locale, QStringLiteral("it"));
    LocalizationLayer layer;
    layer.start();
    ASSERT_TRUE(test::waitUntil([&] { return layer.isLoaded(); }));

    auto online = std::make_shared<test::FakeConnectivitySource>(QList<ConnectionKind>{ConnectionKind::wifi});
    render({{QStringLiteral("locale_screen"),
             [online, locales](QWidget *parent) { return new LocaleScreen(new LocaleCubit(locales, online), parent); },
             600}});
    Env::clear();
}

} // namespace
} // namespace kelvora
