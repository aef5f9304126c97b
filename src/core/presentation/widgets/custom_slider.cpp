/*
 * Wraps a horizontal slider between two captioned bound columns. The slider works in thousandths
 * of a whole value and reports positions cut back to whole numbers through changed; setValue moves
 * it silently.
 */
#include "core/presentation/widgets/custom_slider.h"

#include <cmath>

#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QSlider>
#include <QVBoxLayout>

#include "core/extensions/string_extensions.h"
#include "core/presentation/base/locale.h"
#include "core/theme/text_styles.h"

namespace kelvora {

namespace {

// The column's and the caption's object names are how the language hook finds the caption again;
// the number stays as given.
QWidget *boundColumn(const QString &caption, int bound, const QString &name, QWidget *parent)
{
    auto *column = new QWidget(parent);
    column->setObjectName(name);
    auto *layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    auto *title = new QLabel(caption, column);
    title->setObjectName(QStringLiteral("caption"));
    title->setFont(TextStyles::captionLight.font());
    title->setStyleSheet(QStringLiteral("color: #91979D;"));
    title->setAlignment(Qt::AlignHCenter);
    layout->addWidget(title);
    auto *number = new QLabel(QString::number(bound), column);
    number->setObjectName(QStringLiteral("bound"));
    number->setFont(TextStyles::subheaderLight.font());
    number->setAlignment(Qt::AlignHCenter);
    layout->addWidget(number);
    return column;
}

} // namespace

CustomSlider::CustomSlider(int min, int max, int value, QWidget *parent) : QWidget(parent)
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(
        boundColumn(kelvora::tr(QStringLiteral("miscellaneous.texts.min")), min, QStringLiteral("min"), this));
    m_slider = new QSlider(Qt::Horizontal, this);
    m_slider->setObjectName(QStringLiteral("slider"));
    // Bounds and value are all scaled by resolution, e.g. 0 to 10 becomes 0 to 10000.
    m_slider->setRange(min * resolution, max * resolution);
    m_slider->setSingleStep(resolution);
    // A page step is a tenth of the range in whole units, at least one: 0 to 100 gives 10000 raw
    // steps, 0 to 5 gives 1000.
    m_slider->setPageStep(resolution * qMax(1, (max - min) / 10));
    // Set before the valueChanged connection below, so construction emits no changed.
    m_slider->setValue(value * resolution);
    m_slider->setStyleSheet(QStringLiteral(
        "QSlider::groove:horizontal { height: 4px; background: #F7C0CA; border-radius: 2px; }"
        "QSlider::sub-page:horizontal { background: #DD052B; border-radius: 2px; }"
        "QSlider::add-page:horizontal { background: #F7C0CA; border-radius: 2px; }"
        // The thumb keeps a ring of its own colour that turns pale red while
        // focused, so focus changes its look but not its size.
        "QSlider::handle:horizontal { background: #DD052B; border: 2px solid #DD052B; width: 16px; height: 16px;"
        " margin: -8px 0; border-radius: 10px; }"
        "QSlider::handle:horizontal:focus { border-color: #F7C0CA; }"));
    layout->addWidget(m_slider, 1);
    layout->addWidget(
        boundColumn(kelvora::tr(QStringLiteral("miscellaneous.texts.max")), max, QStringLiteral("max"), this));

    onLanguageChange(this, [this] {
        for (const auto &[name, key] :
             {std::pair{"min", "miscellaneous.texts.min"}, std::pair{"max", "miscellaneous.texts.max"}})
            findChild<QWidget *>(QLatin1String(name))
                ->findChild<QLabel *>(QStringLiteral("caption"))
                ->setText(kelvora::tr(QLatin1String(key)));
    });

    // Truncates towards zero: raw 2999 gives 2 and raw -1500 gives -1. Every raw step emits, so
    // one whole value can be reported several times in a row.
    connect(m_slider, &QSlider::valueChanged, this,
            [this](int raw) { emit changed(int(std::trunc(double(raw) / resolution))); });
}

void CustomSlider::setValue(int value)
{
    // Blocking valueChanged also keeps changed from firing for a move made by code.
    const QSignalBlocker blocker(m_slider);
    m_slider->setValue(value * resolution);
}

} // namespace kelvora
