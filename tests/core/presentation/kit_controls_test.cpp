/*
 * Tests the form kit in two parts. Validators and compose are checked as plain functions. Widgets
 * are then placed in a 390 by 696 window built by KitControlsTest, covering text-field validation
 * on focus loss and through FormState, controller binding, input filters, dropdown and checkbox
 * values, button loading and disabled states, slider truncation, the switch, popup menu entries
 * and LabeledField spacing. In each widget test the fields are added before FormState is built on
 * the window, and show waits for exposure before any key or mouse event is sent.
 */
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QSignalSpy>
#include <QSlider>
#include <QTest>
#include <QVBoxLayout>

#include "core/presentation/widgets/custom_action_button.h"
#include "core/presentation/widgets/custom_checkbox_field.h"
#include "core/presentation/widgets/custom_dropdown_field.h"
#include "core/presentation/widgets/custom_elevated_button.h"
#include "core/presentation/widgets/custom_fab.h"
#include "core/presentation/widgets/custom_primary_button.h"
#include "core/presentation/widgets/custom_slider.h"
#include "core/presentation/widgets/custom_small_button.h"
#include "core/presentation/widgets/custom_switch.h"
#include "core/presentation/widgets/custom_text_field.h"
#include "core/presentation/widgets/labeled_text_field.h"
#include "core/presentation/widgets/popup_menu.h"
#include "core/presentation/widgets/text_controller.h"
#include "core/presentation/widgets/validators.h"
#include "core/theme/text_styles.h"
#include "support/test_fixture.h"

namespace kelvora {
namespace {

using test::KelvoraTest;

// A validator passes by returning an empty optional and fails by returning its message; valid
// states which of the two the case expects.
struct ValidatorCase {
    const char *name;
    FieldValidator validator;
    QVariant value;
    bool valid;
};

TEST(Validators, AcceptAndRejectAsTheFormsExpect)
{
    const QString e = QStringLiteral("error");
    // Edge cases in the table: required treats blanks, false and a null QVariant as missing.
    // numeric and range differ on input: numeric lets an empty string pass and leaves emptiness to
    // required, while range rejects a non-number. equalLength rejects the empty string.
    const std::vector<ValidatorCase> cases = {
        {"required empty", Validators::required(e), QString(), false},
        {"required blanks", Validators::required(e), QStringLiteral("   "), false},
        {"required text", Validators::required(e), QStringLiteral("a"), true},
        {"required unchecked box", Validators::required(e), false, false},
        {"required checked box", Validators::required(e), true, true},
        {"required no choice", Validators::required(e), QVariant(), false},
        {"numeric letters", Validators::numeric(e), QStringLiteral("12a"), false},
        {"numeric number", Validators::numeric(e), QStringLiteral("12"), true},
        {"numeric empty left to required", Validators::numeric(e), QString(), true},
        {"min below", Validators::min(5, e), QStringLiteral("4"), false},
        {"min at bound", Validators::min(5, e), QStringLiteral("5"), true},
        {"max above", Validators::max(10, e), QStringLiteral("11"), false},
        {"max at bound", Validators::max(10, e), QStringLiteral("10"), true},
        {"range inside", Validators::range(0, 127, e), QStringLiteral("127"), true},
        {"range outside", Validators::range(0, 127, e), QStringLiteral("128"), false},
        {"range not a number", Validators::range(0, 127, e), QStringLiteral("x"), false},
        {"email plain", Validators::email(e), QStringLiteral("tech@example.com"), true},
        {"email without domain", Validators::email(e), QStringLiteral("tech@"), false},
        {"email without at", Validators::email(e), QStringLiteral("tech.example.com"), false},
        {"equal length short", Validators::equalLength(6, e), QStringLiteral("12345"), false},
        {"equal length exact", Validators::equalLength(6, e), QStringLiteral("123456"), true},
        {"equal length empty", Validators::equalLength(6, e), QString(), false},
        {"alphanumeric ok", Validators::match(QStringLiteral("^[a-zA-Z0-9]+$"), e), QStringLiteral("Ab12"), true},
        {"alphanumeric symbol", Validators::match(QStringLiteral("^[a-zA-Z0-9]+$"), e), QStringLiteral("Ab-1"), false},
    };
    for (const ValidatorCase &c : cases)
        EXPECT_EQ(!c.validator(c.value).has_value(), c.valid) << c.name;
}

TEST(Validators, ComposeGivesTheFirstFailingMessage)
{
    // compose tries its validators in list order and returns the first message. "" fails required,
    // "x" fails numeric, "0" fails min 1, "10" fails max 9, and "5" passes all four.
    const FieldValidator check = Validators::compose(
        {Validators::required(QStringLiteral("required")), Validators::numeric(QStringLiteral("numeric")),
         Validators::min(1, QStringLiteral("min")), Validators::max(9, QStringLiteral("max"))});
    EXPECT_EQ(check(QString()), QStringLiteral("required"));
    EXPECT_EQ(check(QStringLiteral("x")), QStringLiteral("numeric"));
    EXPECT_EQ(check(QStringLiteral("0")), QStringLiteral("min"));
    EXPECT_EQ(check(QStringLiteral("10")), QStringLiteral("max"));
    EXPECT_FALSE(check(QStringLiteral("5")).has_value());
}

class KitControlsTest : public KelvoraTest {
protected:
    void SetUp() override
    {
        // Each test gets a fresh window and vertical layout. Widgets added to the layout become
        // children of the window, so the unique_ptr frees them all at the end.
        KelvoraTest::SetUp();
        window = std::make_unique<QWidget>();
        window->resize(390, 696);
        layout = new QVBoxLayout(window.get());
    }

    // Returns the same pointer with its concrete type, so a test can add a widget and keep a typed
    // handle in one line.
    template <class W> W *add(W *widget)
    {
        layout->addWidget(widget);
        return widget;
    }

    void show()
    {
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }

    std::unique_ptr<QWidget> window;
    QVBoxLayout *layout = nullptr;
};

TEST_F(KitControlsTest, TextFieldValidatesWhenItLosesFocusAndOnFormValidation)
{
    auto *name = add(new CustomTextField(QStringLiteral("name")));
    name->setValidator(Validators::required(QStringLiteral("Name is required")));
    auto *address = add(new CustomTextField(QStringLiteral("address"), QStringLiteral("Via Roma 1")));
    address->setValidator(Validators::required(QStringLiteral("Address is required")));
    // FormState is built after both fields exist in the window, and it reads them by the object
    // names given to their constructors, which are also the keys in values().
    FormState form(window.get());
    show();

    auto *nameEdit = window->findChild<CustomTextField *>(QStringLiteral("name"))->lineEdit();
    auto *error = name->findChild<QLabel *>(QStringLiteral("error"));
    nameEdit->setFocus();
    EXPECT_TRUE(error->isHidden());
    // Tab takes focus out of the field, and losing focus is what runs the validator and shows the
    // required message.
    QTest::keyClick(nameEdit, Qt::Key_Tab);
    EXPECT_FALSE(error->isHidden());
    EXPECT_EQ(error->text(), QStringLiteral("Name is required"));

    // Back in the field, the message goes with the first valid value, before the field is left.
    nameEdit->setFocus(Qt::BacktabFocusReason);
    // A single valid character clears the message at once, before the field is left, and focus
    // stays in the field.
    QTest::keyClicks(nameEdit, QStringLiteral("G"));
    EXPECT_TRUE(error->isHidden());
    EXPECT_FALSE(name->errorText().has_value());
    EXPECT_TRUE(nameEdit->hasFocus());
    QTest::keyClicks(nameEdit, QStringLiteral("ate 3"));
    EXPECT_TRUE(form.validate());
    EXPECT_TRUE(error->isHidden());
    EXPECT_EQ(form.values().value(QStringLiteral("name")).toString(), QStringLiteral("Gate 3"));
    EXPECT_EQ(form.values().value(QStringLiteral("address")).toString(), QStringLiteral("Via Roma 1"));

    // Clearing the address makes the form invalid. reset then restores the initial "Via Roma 1"
    // and drops the error.
    address->lineEdit()->clear();
    EXPECT_FALSE(form.validate());
    EXPECT_EQ(address->errorText(), QStringLiteral("Address is required"));
    form.reset();
    EXPECT_EQ(address->text(), QStringLiteral("Via Roma 1"));
    EXPECT_FALSE(address->errorText().has_value());
}

TEST_F(KitControlsTest, TextFieldShowsTheControllersTextOverItsInitialValue)
{
    TextController controller(QStringLiteral("from controller"));
    auto *field = add(new CustomTextField(QStringLiteral("f"), QStringLiteral("initial")));
    // The controller's text wins over the initial value, and the link runs both ways: typing
    // updates the controller, and clearing the controller empties the field.
    field->setController(&controller);
    show();
    EXPECT_EQ(field->text(), QStringLiteral("from controller"));
    QTest::keyClicks(field->lineEdit(), QStringLiteral("!"));
    EXPECT_EQ(controller.text(), QStringLiteral("from controller!"));
    controller.clear();
    EXPECT_EQ(field->text(), QString());
}

TEST_F(KitControlsTest, InputFiltersShapeOrRefuseEdits)
{
    auto *index = add(new CustomTextField(QStringLiteral("index")));
    // Filters run on each edit in list order. digitsOnly drops the letter from "1a2", and
    // numberInRange refuses any result outside 0 to 127, keeping the previous text.
    index->setInputFilters({InputFilters::digitsOnly(), InputFilters::numberInRange(0, 127)});
    auto *hex = add(new CustomTextField(QStringLiteral("hex")));
    hex->setInputFilters({InputFilters::hexadecimal(), InputFilters::maxLength(4)});
    show();

    QTest::keyClicks(index->lineEdit(), QStringLiteral("1a2"));
    EXPECT_EQ(index->text(), QStringLiteral("12"));
    // 12 -> 128 leaves the range: refused, the previous text stays.
    QTest::keyClicks(index->lineEdit(), QStringLiteral("8"));
    EXPECT_EQ(index->text(), QStringLiteral("12"));
    QTest::keyClicks(index->lineEdit(), QStringLiteral("7"));
    EXPECT_EQ(index->text(), QStringLiteral("127"));
    index->lineEdit()->clear();
    // From an empty field anything numeric is left to the range check.
    QTest::keyClicks(index->lineEdit(), QStringLiteral("9"));
    EXPECT_EQ(index->text(), QStringLiteral("9"));

    QTest::keyClicks(hex->lineEdit(), QStringLiteral("0xAfG12"));
    // Typed one key at a time, hexadecimal drops "x" and "G" to reach "0Af1". maxLength 4 then
    // refuses the final "2", leaving "0Af1".
    EXPECT_EQ(hex->text(), QStringLiteral("0Af1"));
}

TEST_F(KitControlsTest, DropdownAndCheckboxAreFormFields)
{
    // The first entry's value is a null QVariant, so while "Select" is shown, required sees no
    // choice.
    auto *type =
        add(new CustomDropdownField(QStringLiteral("data_type"), {{QVariant(), QStringLiteral("Select")},
                                                                  {QStringLiteral("byte"), QStringLiteral("Byte")},
                                                                  {QStringLiteral("word"), QStringLiteral("Word")}}));
    type->setValidator(Validators::required(QStringLiteral("Type is required")));
    auto *accept = add(new CustomCheckboxField(QStringLiteral("terms"), QStringLiteral("I accept")));
    accept->setValidator(Validators::required(QStringLiteral("Accept the terms")));
    FormState form(window.get());
    show();

    EXPECT_FALSE(form.validate());
    EXPECT_EQ(type->errorText(), QStringLiteral("Type is required"));
    EXPECT_EQ(accept->errorText(), QStringLiteral("Accept the terms"));

    QSignalSpy chosen(type, &CustomDropdownField::changed);
    type->comboBox()->setFocus();
    // Down moves from the placeholder to "byte", and the error clears on that change without
    // another validate.
    QTest::keyClick(type->comboBox(), Qt::Key_Down);
    EXPECT_FALSE(type->errorText().has_value()) << "a choice made";
    accept->box()->setFocus();
    QTest::keyClick(accept->box(), Qt::Key_Space);
    EXPECT_FALSE(accept->errorText().has_value()) << "the box ticked";
    EXPECT_TRUE(form.validate());
    // values reports the entry's value "byte", not its label "Byte".
    EXPECT_EQ(form.values().value(QStringLiteral("data_type")).toString(), QStringLiteral("byte"));
    EXPECT_TRUE(form.values().value(QStringLiteral("terms")).toBool());
}

TEST_F(KitControlsTest, PrimaryButtonWhileLoadingShowsOnlyTheSpinner)
{
    auto *button = add(new CustomPrimaryButton(QStringLiteral("Sign in")));
    QSignalSpy clicks(button, &QAbstractButton::clicked);
    show();
    // While loading and disabled, only the spinner shows and a click emits nothing. Once both are
    // undone, one mouse click and one Return press give two clicks.
    button->setLoading(true);
    button->setEnabled(false);
    EXPECT_TRUE(button->findChild<QWidget *>(QStringLiteral("spinner"))->isVisible());
    EXPECT_FALSE(button->findChild<QWidget *>(QStringLiteral("label"))->isVisible());
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(clicks.count(), 0);

    button->setLoading(false);
    button->setEnabled(true);
    // Full width of its row.
    EXPECT_GE(button->width(), window->width() - 2 * layout->contentsMargins().left());
    QTest::mouseClick(button, Qt::LeftButton);
    button->setFocus();
    QTest::keyClick(button, Qt::Key_Return);
    EXPECT_EQ(clicks.count(), 2);
}

TEST_F(KitControlsTest, ElevatedButtonTurnsGreyWithoutAnAction)
{
    const QColor blue = QColor::fromRgba(0xFF33B5E5);
    auto *withAction = add(new CustomElevatedButton(QStringLiteral("Load"), QColor::fromRgba(0xFFCCECF8), blue,
                                                    IconSpec{AppIcon::Add, 24, Qt::black}));
    auto *without = add(new CustomElevatedButton(QStringLiteral("Load"), QColor::fromRgba(0xFFCCECF8), blue,
                                                 IconSpec{AppIcon::Add, 24, Qt::black}));
    // The disabled, loading button takes the grey for its foreground, icon and label text, while
    // the enabled one keeps the colours it was given.
    without->setEnabled(false);
    without->setLoading(true);
    show();
    EXPECT_EQ(withAction->effectiveForeground(), blue);
    EXPECT_EQ(withAction->iconColor(), QColor(Qt::black));
    const QColor grey = QColor::fromRgba(0xFFC2C9D1);
    EXPECT_EQ(without->effectiveForeground(), grey);
    EXPECT_EQ(without->iconColor(), grey);
    EXPECT_EQ(without->findChild<QLabel *>(QStringLiteral("label"))->palette().color(QPalette::WindowText), grey);
    EXPECT_TRUE(without->findChild<QWidget *>(QStringLiteral("spinner"))->isVisible());
}

TEST_F(KitControlsTest, BusyButtonsIgnorePressesWhileLoading)
{
    auto *small = add(new CustomSmallButton(AppIcon::Add, Qt::white, Qt::red));
    auto *fab = add(new CustomFAB(CustomFABType::large, AppIcon::Edit, Qt::white, Qt::black));
    fab->setLabel(QStringLiteral("Edit"), TextStyles::bodyHeavy.font(), Qt::black);
    auto *action = add(new CustomActionButton(QStringLiteral("Save")));
    show();
    // Each button first answers one click normally, so the zero counts after setLoading come from
    // loading and not from a button that never clicks.
    for (QAbstractButton *button : std::initializer_list<QAbstractButton *>{small, fab, action}) {
        QSignalSpy clicks(button, &QAbstractButton::clicked);
        QTest::mouseClick(button, Qt::LeftButton);
        EXPECT_EQ(clicks.count(), 1) << button->metaObject()->className();
    }
    small->setLoading(true);
    fab->setLoading(true);
    action->setLoading(true);
    for (QAbstractButton *button : std::initializer_list<QAbstractButton *>{small, fab, action}) {
        QSignalSpy clicks(button, &QAbstractButton::clicked);
        QTest::mouseClick(button, Qt::LeftButton);
        button->setFocus();
        QTest::keyClick(button, Qt::Key_Space);
        // Neither a mouse click nor Space on the focused button emits clicked while loading.
        EXPECT_EQ(clicks.count(), 0) << button->metaObject()->className();
    }
    // The large button keeps its label beside the spinner.
    EXPECT_TRUE(fab->findChild<QLabel *>(QStringLiteral("label"))->isVisible());
    EXPECT_TRUE(fab->findChild<QWidget *>(QStringLiteral("spinner"))->isVisible());
}

TEST_F(KitControlsTest, ActionButtonColours)
{
    auto *plain = add(new CustomActionButton(QStringLiteral("Next")));
    auto *styled = add(new CustomActionButton(QStringLiteral("Next")));
    // A style set with setStyle keeps its colour when the button is disabled. The plain button
    // instead switches between its default enabled and disabled colours.
    styled->setStyle(TextStyles::captionLight.font(), Qt::blue);
    show();
    EXPECT_EQ(plain->textColor(), QColor::fromRgba(0xFFDD052B));
    plain->setEnabled(false);
    EXPECT_EQ(plain->textColor(), QColor::fromRgba(0xFF91979D));
    styled->setEnabled(false);
    EXPECT_EQ(styled->textColor(), QColor(Qt::blue));
}

TEST_F(KitControlsTest, SliderReportsWholeNumbersCutTowardsZero)
{
    // The inner QSlider counts a thousand steps per unit, so 9700 is 9.7 and reports 9. Likewise
    // -4990 is -4.99 and reports -4, cut towards zero rather than down to -5.
    auto *positive = add(new CustomSlider(0, 10, 3));
    auto *negative = add(new CustomSlider(-10, 10, 0));
    QSignalSpy reported(positive, &CustomSlider::changed);
    QSignalSpy reportedNegative(negative, &CustomSlider::changed);
    show();
    positive->slider()->setValue(9700); // a drag ending at 9.7
    ASSERT_EQ(reported.count(), 1);
    EXPECT_EQ(reported.at(0).at(0).toInt(), 9);
    negative->slider()->setValue(-4990);
    EXPECT_EQ(reportedNegative.at(0).at(0).toInt(), -4);
    // setValue from code emits no changed, so the count stays at one. The Right key then moves one
    // whole unit from 5 and reports 6.
    positive->setValue(5);
    EXPECT_EQ(reported.count(), 1);
    positive->slider()->setFocus();
    QTest::keyClick(positive->slider(), Qt::Key_Right);
    EXPECT_EQ(reported.last().at(0).toInt(), 6);
    // The upper bound is shown as text by the "bound" label inside the child named "max".
    EXPECT_EQ(
        positive->findChild<QWidget *>(QStringLiteral("max"))->findChild<QLabel *>(QStringLiteral("bound"))->text(),
        QStringLiteral("10"));
}

TEST_F(KitControlsTest, SwitchTogglesByMouseAndKeyboard)
{
    auto *toggle = add(new CustomSwitch(false));
    QSignalSpy toggled(toggle, &QAbstractButton::toggled);
    show();
    // The switch has a fixed height of 22, and its thumb and track colours follow the checked
    // state. The click turns it on and Space turns it off, so the second toggled signal carries
    // false.
    EXPECT_EQ(toggle->height(), 22);
    EXPECT_EQ(toggle->thumbColor(), QColor::fromRgba(0xFF91979D));
    EXPECT_EQ(toggle->trackColor(), QColor::fromRgba(0xFFF0F2F3));
    QTest::mouseClick(toggle, Qt::LeftButton);
    EXPECT_EQ(toggle->thumbColor(), QColor::fromRgba(0xFFDD052B));
    EXPECT_EQ(toggle->trackColor(), QColor::fromRgba(0xFFF7C0CA));
    toggle->setFocus();
    QTest::keyClick(toggle, Qt::Key_Space);
    ASSERT_EQ(toggled.count(), 2);
    EXPECT_FALSE(toggled.at(1).at(0).toBool());
}

TEST_F(KitControlsTest, PopupMenuEntriesRunTheirActionAndCompareByIconAndText)
{
    int advanced = 0;
    auto *menu = add(new CustomPopupMenu({{AppIcon::Wrench, QStringLiteral("Advanced mode"), [&] { ++advanced; }}}));
    show();
    // Items compare on icon and text only, ignoring the action: a null action equals a lambda,
    // while a different icon makes them unequal.
    EXPECT_TRUE((CustomPopupMenuItem{AppIcon::Wrench, QStringLiteral("A"), nullptr} ==
                 CustomPopupMenuItem{AppIcon::Wrench, QStringLiteral("A"), [] {}}));
    EXPECT_FALSE((CustomPopupMenuItem{AppIcon::Wrench, QStringLiteral("A"), nullptr} ==
                  CustomPopupMenuItem{AppIcon::Edit, QStringLiteral("A"), nullptr}));
    menu->setFocus();
    // Space on the focused button opens its menu. Down selects the single entry, and Return runs
    // its action once and closes the menu.
    QTest::keyClick(menu, Qt::Key_Space);
    ASSERT_TRUE(menu->menu()->isVisible());
    QTest::keyClick(menu->menu(), Qt::Key_Down);
    QTest::keyClick(menu->menu(), Qt::Key_Return);
    EXPECT_EQ(advanced, 1);
    EXPECT_FALSE(menu->menu()->isVisible());
}

TEST_F(KitControlsTest, LabeledFieldPutsItsCaptionAboveTheInput)
{
    auto *plain = add(new LabeledField(QStringLiteral("Name"), new CustomTextField(QStringLiteral("name"))));
    auto *wide = add(new LabeledField(QStringLiteral("Lock"), new CustomTextField(QStringLiteral("lock")), nullptr, 8));
    show();
    // Spacing defaults to 4 when not given and is 8 in the wide field. The gap is the input's top
    // minus the caption's bottom minus one, because QRect::bottom is inclusive.
    for (auto [field, spacing] : {std::pair{plain, 4}, std::pair{wide, 8}}) {
        EXPECT_EQ(field->spacing(), spacing);
        EXPECT_EQ(field->child()->geometry().top() - field->caption()->geometry().bottom() - 1, spacing);
        EXPECT_EQ(field->caption()->palette().color(QPalette::WindowText), QColor::fromRgba(0xFF91979D));
    }
}

} // namespace
} // namespace kelvora
