/*
 * A FormField that wraps a combo box in a FieldFrame, with an error label below. Each item keeps
 * its value as item data: value() returns the current item's data, and setValue searches the items
 * for it. KitComboBox styles the choices list and moves the popup through kit::popupPosition after
 * Qt has placed it. valueChanged fires on every index change, including ones made by code, while
 * changed fires only on user activation. Validation runs when the combo loses focus with its popup
 * closed.
 */
#include "core/presentation/widgets/custom_dropdown_field.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QEvent>
#include <QLabel>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include "core/presentation/widgets/field_frame.h"
#include "core/presentation/widgets/popup_placement.h"
#include "core/theme/text_styles.h"

namespace kelvora {

namespace {

// The choices drawn as the kit's menus are: white, rows of the form's height,
// the chosen one shaded, and kept inside the window.
class KitComboBox final : public QComboBox {
public:
    explicit KitComboBox(QWidget *parent) : QComboBox(parent)
    {
        // The style sheet's row rules need a styled delegate.
        setItemDelegate(new QStyledItemDelegate(this));
        view()->setObjectName(QStringLiteral("choices"));
        view()->setFont(TextStyles::subheaderLight.font());
    }

    void showPopup() override
    {
        // The base call shows and places the popup first, and only then is it moved to the kit's
        // position.
        QComboBox::showPopup();
        QWidget *popup = view()->window();
        popup->move(kit::popupPosition(this, popup->size()));
    }
};

} // namespace

CustomDropdownField::CustomDropdownField(const QString &name, const QList<Item> &items, const QVariant &initialValue,
                                         QWidget *parent)
    : FormField(name, parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    m_frame = new FieldFrame(this);
    m_combo = new KitComboBox(m_frame);
    m_combo->setObjectName(QStringLiteral("input"));
    m_combo->setFont(TextStyles::subheaderLight.font());
    m_combo->setStyleSheet(
        QStringLiteral("QComboBox { background: transparent; border: none; padding: 0; color: #000000; }"
                       "QComboBox:disabled { color: #91979D; }"
                       "QComboBox::drop-down { border: none; width: 24px; }"
                       "QComboBox::down-arrow { image: url(:/theme/chevron_down.svg); width: 16px;"
                       " height: 16px; }"
                       "QComboBox QAbstractItemView { background: white; color: #000000; border: 1px solid #E0E4E8;"
                       " border-radius: 0; padding: 8px 0; outline: 0; selection-background-color: #E0E4E8;"
                       " selection-color: #000000; }"
                       "QComboBox QAbstractItemView::item { min-height: 48px; padding: 0 12px; background: white; }"
                       "QComboBox QAbstractItemView::item:hover { background: #F1F3F5; }"
                       "QComboBox QAbstractItemView::item:selected { background: #E0E4E8; }"));
    // Shown text and stored value stay paired by index, and value() reads the data back.
    for (const Item &item : items)
        m_combo->addItem(item.text, item.value);
    // Focus-out events of the combo come through eventFilter, which is where validation is
    // triggered.
    m_combo->installEventFilter(this);
    m_frame->setEditor(m_combo);
    m_frame->setHasContent(true);
    layout->addWidget(m_frame);
    setFocusProxy(m_combo);

    m_error = makeErrorLabel(16);
    layout->addWidget(m_error);

    // The value is set before the signals are connected, so the starting choice emits nothing.
    setValue(initialValue);
    setInitialValue(initialValue);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);

    // This also fires for setValue and for an index of -1, when value() is an invalid QVariant.
    connect(m_combo, &QComboBox::currentIndexChanged, this, [this] { emit valueChanged(value()); });
    // activated comes only from the user picking a row, even if they pick the row already chosen.
    connect(m_combo, &QComboBox::activated, this, [this] { emit changed(value()); });
}

void CustomDropdownField::setLabel(const QString &label)
{
    m_frame->setLabel(label);
}

QVariant CustomDropdownField::value() const
{
    return m_combo->currentData();
}

void CustomDropdownField::setValue(const QVariant &value)
{
    for (int i = 0; i < m_combo->count(); ++i) {
        const QVariant data = m_combo->itemData(i);
        // An invalid value matches the first item with no data, and a valid one must compare
        // equal. For example, setValue(QVariant()) picks the first item without data.
        if ((!value.isValid() && !data.isValid()) || (value.isValid() && data == value)) {
            m_combo->setCurrentIndex(i);
            return;
        }
    }
    // With no match nothing is selected, and value() returns an invalid QVariant.
    m_combo->setCurrentIndex(-1);
}

void CustomDropdownField::showError(const std::optional<QString> &error)
{
    m_error->setText(error.value_or(QString()));
    m_error->setVisible(error.has_value());
    // The frame is told as well, so its border shows the error state along with the text.
    m_frame->setError(error.has_value());
}

bool CustomDropdownField::eventFilter(QObject *watched, QEvent *event)
{
    // A focus-out while the choices are showing does not count as leaving the field, so picking
    // from the list does not validate too early.
    if (watched == m_combo && event->type() == QEvent::FocusOut && !m_combo->view()->isVisible())
        validate();
    // The event is passed on in every case, so the combo still handles its own focus change.
    return FormField::eventFilter(watched, event);
}

} // namespace kelvora
