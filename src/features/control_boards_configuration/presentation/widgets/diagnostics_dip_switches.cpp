/*
 * Shows the board's DIP switches as upright toggles that take no input, in rows that wrap. The
 * constructor limits the switch count, pairs each switch with the bit at the same index, records
 * its on state and caption, and gives one UprightSwitch per switch to a WrapPanel. The panel works
 * out its height for a given width from the same fixed item size and gaps that it uses to move the
 * switches on resize, so the layout reserves the rows the panel places.
 */
#include "features/control_boards_configuration/presentation/widgets/diagnostics_dip_switches.h"

#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include "core/presentation/widgets/kit_painting.h"
#include "core/theme/text_styles.h"
#include "features/control_boards_configuration/presentation/widgets/diagnostics_section.h"

namespace kelvora {

namespace {

// Each item is a fixed cell 40 wide and 36 + 18 = 54 tall; items in a row sit 4 apart and rows sit
// 16 apart.
constexpr int itemWidth = 40;
constexpr int switchHeight = 36;
constexpr int captionHeight = 18;
constexpr int itemGap = 4;
constexpr int rowGap = 16;

// A switch turned a quarter counter-clockwise: on is up. Drawn only.
class UprightSwitch final : public QWidget {
public:
    UprightSwitch(bool on, const QString &caption, QWidget *parent) : QWidget(parent), m_on(on), m_caption(caption)
    {
        // Mouse events pass through to the parent, so a switch keeps the state it was built with.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
        setFixedSize(itemWidth, switchHeight + captionHeight);
        setObjectName(QStringLiteral("diagnosticsDipSwitch"));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The track is 22 wide and centred in the 40-wide cell, starting (40 - 22) / 2 = 9 from
        // the left; a corner radius of 11 makes its ends fully round.
        const QRectF track((width() - 22) / 2.0, 0, 22, switchHeight);
        painter.setPen(m_on ? Qt::NoPen : QPen(kit::argb(0xFFC2C9D1), 1));
        painter.setBrush(m_on ? kit::argb(0xFFF7C0CA) : kit::argb(0xFFF0F2F3));
        painter.drawRoundedRect(track.adjusted(0.5, 0.5, -0.5, -0.5), 11, 11);
        const qreal d = 16;
        // The 16-wide knob is centred 11 from the top when on and 11 from the bottom when off, so
        // it sits in the rounded end of the track.
        const QPointF centre(track.center().x(), m_on ? track.top() + 11 : track.bottom() - 11);
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_on ? kit::argb(0xFFDD052B) : kit::argb(0xFF91979D));
        painter.drawEllipse(centre, d / 2, d / 2);
        painter.setPen(Qt::black);
        painter.setFont(TextStyles::captionLight.font());
        painter.drawText(QRectF(0, switchHeight, width(), captionHeight), Qt::AlignCenter, m_caption);
    }

private:
    bool m_on;
    QString m_caption;
};

// Places equal items left to right and wraps them into rows.
class WrapPanel final : public QWidget {
public:
    using QWidget::QWidget;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override
    {
        const int count = int(items().size());
        if (count == 0)
            return 0;
        // Items fit while n*40 + (n-1)*4 is at most the width; for example, width 320 gives 324 /
        // 44 = 7 per row, and the minimum is 1 even when the panel is narrower than an item.
        const int perRow = qMax(1, (width + itemGap) / (itemWidth + itemGap));
        // Rows are a ceiling division; for example, 16 switches at 7 per row take 3 rows, so the
        // height is 3*54 + 2*16 = 194.
        const int rows = (count + perRow - 1) / perRow;
        return rows * (switchHeight + captionHeight) + (rows - 1) * rowGap;
    }
    QSize sizeHint() const override { return {320, heightForWidth(320)}; }
    QSize minimumSizeHint() const override { return {itemWidth, heightForWidth(itemWidth)}; }
    void add(UprightSwitch *item) { m_items.append(item); }
    const QList<UprightSwitch *> &items() const { return m_items; }

protected:
    void resizeEvent(QResizeEvent *) override
    {
        const int perRow = qMax(1, (width() + itemGap) / (itemWidth + itemGap));
        const QList<UprightSwitch *> all = items();
        for (int i = 0; i < all.size(); ++i)
            all[i]->move((i % perRow) * (itemWidth + itemGap), (i / perRow) * (switchHeight + captionHeight + rowGap));
        // Makes the layout ask heightForWidth again now that the width has changed.
        updateGeometry();
    }

private:
    QList<UprightSwitch *> m_items;
};

} // namespace

DiagnosticsDipSwitches::DiagnosticsDipSwitches(const ControlBoardDiagnostics &diagnostics, const QList<int> &bits,
                                               QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("diagnosticsDipSwitches"));
    QVBoxLayout *column = DiagnosticsSection::begin(
        this,
        QStringLiteral("features.control_boards_configuration.presentation.widgets.diagnostics_dip_switches.title"));
    auto *panel = new WrapPanel(this);
    panel->setObjectName(QStringLiteral("diagnosticsDipSwitchPanel"));
    // A board has at most 16 of them.
    const int count = qBound(0, diagnostics.dipSwitches.dipSwitchesNumber, 16);
    for (int i = 0; i < count; ++i) {
        // Switches past the bits the board sent are captioned with a dash and drawn off; a bit is
        // drawn on only when it is exactly 1.
        const bool known = i < bits.size();
        const QString bit = known ? QString::number(bits.at(i)) : QStringLiteral("-");
        m_states.append(known && bits.at(i) == 1);
        m_captions.append(QStringLiteral("%1 (%2)").arg(i + 1).arg(bit));
        panel->add(new UprightSwitch(m_states.last(), m_captions.last(), panel));
    }
    column->addWidget(panel);
}

} // namespace kelvora
