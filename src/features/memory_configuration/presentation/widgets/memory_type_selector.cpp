/*
 * Offers the stored memory types as a horizontal row of chips, and shows how much storage the
 * remotes use. MemoryTypeSelector owns its cubit and starts a fetch when built and on each retry;
 * the fetched types are kept in m_types. render rebuilds every chip from m_types and the current
 * value, while the cubit's status picks which of spinner, retry error and chip row is visible.
 * StorageProgress keeps a used and a total count, labels them, and paints a bar filled to their
 * ratio.
 */
#include "features/memory_configuration/presentation/widgets/memory_type_selector.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

#include "core/presentation/widgets/kit_painting.h"
#include "core/presentation/widgets/retry_error.h"
#include "core/presentation/widgets/spinner.h"
#include "core/theme/text_styles.h"
#include "core/utils/async.h"
#include "core/utils/failure_message.h"
#include "features/memories/presentation/memory_type_text.h"

namespace kelvora {

namespace {
const QColor red = kit::argb(0xFFDD052B);
const QColor grey = kit::argb(0xFF91979D);
} // namespace

MemoryTypeSelectorChip::MemoryTypeSelectorChip(bool selected, const QString &type, int size,
                                               std::function<void()> onTap, QWidget *parent)
    : QAbstractButton(parent), m_selected(selected), m_type(type), m_size(size)
{
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // The callback moves into the lambda. A click on an already selected chip, or with an empty
    // callback, does nothing.
    connect(this, &QAbstractButton::clicked, this, [this, onTap = std::move(onTap)] {
        if (!m_selected && onTap)
            onTap();
    });
}

QSize MemoryTypeSelectorChip::sizeHint() const
{
    const QFontMetrics bold(TextStyles::subheaderHeavy.font());
    const QFontMetrics light(TextStyles::captionLight.font());
    // The width is the wider of the two texts plus 16 pixels on each side, never under 72; the
    // height is both lines plus 20. For example, 40-pixel texts give 72 wide, and 60-pixel texts
    // give 92.
    const int width =
        qMax(bold.horizontalAdvance(QString::number(m_size)), light.horizontalAdvance(memoryKindText(m_type)));
    return {qMax(72, width + 32), bold.height() + light.height() + 20};
}

void MemoryTypeSelectorChip::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The half-pixel inset puts the 1-pixel border on pixel centres, so it draws inside the
    // widget's rect.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(QPen(m_selected ? red : kit::argb(0xFFE0E4E8), 1));
    painter.setBrush(m_selected ? kit::argb(0x1ADD052B) : QColor(Qt::white));
    painter.drawRoundedRect(box, 12, 12);
    if (hasFocus())
        kit::paintFocusRing(painter, box, 12);
    const QColor ink = m_selected ? red : grey;
    const QFontMetrics bold(TextStyles::subheaderHeavy.font());
    painter.setPen(ink);
    painter.setFont(TextStyles::subheaderHeavy.font());
    // The size starts 10 pixels from the top, which uses half of the 20 pixels of padding sizeHint
    // allowed for. The kind fills the space below it.
    painter.drawText(QRect(0, 10, width(), bold.height()), Qt::AlignHCenter, QString::number(m_size));
    painter.setFont(TextStyles::captionLight.font());
    painter.drawText(QRect(0, 10 + bold.height(), width(), height() - 10 - bold.height()), Qt::AlignHCenter,
                     memoryKindText(m_type));
}

MemoryTypeSelector::MemoryTypeSelector(MemoryType value, MemoryTypeSelectorCubit *cubit,
                                       std::function<void(const MemoryType &)> onChanged, QWidget *parent)
    : QWidget(parent), m_value(std::move(value)), m_onChanged(std::move(onChanged)), m_cubit(cubit)
{
    // Reparenting makes the selector the cubit's owner, so the cubit is deleted along with it.
    m_cubit->setParent(this);
    // As high as its chips: on a tall window the setup's column would share
    // its spare height out to the selector and leave the chips floating.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    m_spinner = new QWidget(this);
    auto *centre = new QHBoxLayout(m_spinner);
    centre->addWidget(new Spinner(20, 2, red, m_spinner), 0, Qt::AlignCenter);
    column->addWidget(m_spinner);
    m_retry = new RetryError(
        QString(), [this] { fetch(); }, this);
    m_retry->setObjectName(QStringLiteral("memoryTypesError"));
    column->addWidget(m_retry);
    m_scroll = new QScrollArea(this);
    m_scroll->setFrameShape(QFrame::NoFrame);
    // widgetResizable makes the chip row follow the scroll area's size. With the vertical bar off,
    // only horizontal scrolling remains for a row too wide to fit.
    m_scroll->setWidgetResizable(true);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *chips = new QWidget;
    m_row = new QHBoxLayout(chips);
    m_row->setContentsMargins(0, 0, 0, 0);
    m_row->setSpacing(8);
    m_scroll->setWidget(chips);
    column->addWidget(m_scroll);
    // The connection is made before the first render and fetch, so any state change during the
    // fetch redraws.
    connect(m_cubit, &StateHolderBase::stateChanged, this, &MemoryTypeSelector::render);
    render();
    fetch();
}

void MemoryTypeSelector::setValue(const MemoryType &value)
{
    m_value = value;
    render();
}

QList<MemoryTypeSelectorChip *> MemoryTypeSelector::chips() const
{
    return m_scroll->widget()->findChildren<MemoryTypeSelectorChip *>();
}

void MemoryTypeSelector::fetch()
{
    runDetached(fetchTypes(this));
}

// This is static and holds a QPointer: if the selector is destroyed while findAll is awaited, self
// turns null and the coroutine ends before touching any member.
QCoro::Task<> MemoryTypeSelector::fetchTypes(QPointer<MemoryTypeSelector> self)
{
    QList<MemoryType> types = co_await self->m_cubit->findAll();
    if (!self)
        co_return;
    self->m_types = std::move(types);
    self->render();
}

void MemoryTypeSelector::render()
{
    const MemoryTypeSelectorState &state = m_cubit->state();
    // Both initial and loading show the spinner, only success shows the chips, and only failure
    // shows the retry with the error's message.
    const bool loading =
        state.status == MemoryTypeSelectorStatus::initial || state.status == MemoryTypeSelectorStatus::loading;
    m_spinner->setVisible(loading);
    m_retry->setVisible(state.status == MemoryTypeSelectorStatus::failure);
    if (state.status == MemoryTypeSelectorStatus::failure)
        m_retry->setMessage(failureMessage(state.error));
    m_scroll->setVisible(state.status == MemoryTypeSelectorStatus::success);
    // Each chip is hidden at once but deleted later, so a chip whose click handler is still
    // running is not freed under it. The old stretch item has no widget and is only deleted.
    while (QLayoutItem *item = m_row->takeAt(0)) {
        if (QWidget *chip = item->widget()) {
            chip->hide();
            chip->deleteLater();
        }
        delete item;
    }
    for (const MemoryType &type : std::as_const(m_types)) {
        // A chip is selected by id alone, matching the current value's id.
        auto *chip = new MemoryTypeSelectorChip(type.id == m_value.id, type.type, type.size, [this, type] {
            if (m_onChanged)
                m_onChanged(type);
        });
        chip->setObjectName(QStringLiteral("memoryTypeChip_%1").arg(type.size));
        m_row->addWidget(chip);
    }
    // The trailing stretch keeps the chips packed to the left.
    m_row->addStretch();
    int height = 0;
    // The height comes from the size hints of throwaway chips, plus 4. With no types at all, the
    // scroll area is 4 pixels high.
    for (const MemoryType &type : std::as_const(m_types))
        height = qMax(height, MemoryTypeSelectorChip(false, type.type, type.size, {}).sizeHint().height());
    m_scroll->setFixedHeight(height + 4);
}

StorageProgress::StorageProgress(QWidget *parent) : QWidget(parent)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 10, 0, 0);
    auto *row = new QHBoxLayout;
    m_usedLabel = new QLabel(this);
    m_usedLabel->setObjectName(QStringLiteral("usedSpace"));
    m_freeLabel = new QLabel(this);
    m_freeLabel->setObjectName(QStringLiteral("freeSpace"));
    for (QLabel *label : {m_usedLabel, m_freeLabel}) {
        label->setFont(TextStyles::captionLight.font());
        kit::setTextColor(label, grey);
    }
    row->addWidget(m_usedLabel);
    row->addStretch();
    row->addWidget(m_freeLabel);
    column->addLayout(row);
}

void StorageProgress::setValues(int used, int total)
{
    m_used = used;
    m_total = total;
    m_usedLabel->setText(usedText());
    m_freeLabel->setText(freeText());
    update();
}

double StorageProgress::value() const
{
    // A zero total gives 0 rather than dividing by zero. The ratio is clamped, so 150 used of 100
    // gives 1, a full bar.
    return m_total == 0 ? 0.0 : qBound(0.0, double(m_used) / m_total, 1.0);
}

QString StorageProgress::usedText() const
{
    return kelvora::tr(QStringLiteral("models.memory.used_space")) + QLatin1Char(' ') + QString::number(m_used);
}

QString StorageProgress::freeText() const
{
    // Free is total minus used with no clamping, so 150 used of 100 shows -50.
    return kelvora::tr(QStringLiteral("models.memory.free_space")) + QLatin1Char(' ') +
           QString::number(m_total - m_used);
}

void StorageProgress::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const QRectF bar(0, 0, width(), 4);
    painter.setBrush(kit::argb(0xFFE0E4E8));
    painter.drawRoundedRect(bar, 2, 2);
    painter.setBrush(red);
    // The fill width is the widget's width times value(): 0.25 on a 200-pixel bar fills 50 pixels
    // over the grey track.
    painter.drawRoundedRect(QRectF(0, 0, width() * value(), 4), 2, 2);
}

} // namespace kelvora
