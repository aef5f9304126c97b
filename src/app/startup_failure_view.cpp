/*
 * Builds the page shown when start-up fails: an icon, a translated title, the problem's reason and
 * remedy, and a close button, stacked in one column centred on the window. The reason and remedy
 * labels are kept as members so their texts can be read back, and the close button takes the focus
 * whenever the page shows.
 */
#include "app/startup_failure_view.h"

#include <QLabel>
#include <QVBoxLayout>

#include "app/abi/kelvora_app_abi.h"
#include "app/startup_problem.h"
#include "core/extensions/string_extensions.h"
#include "core/presentation/widgets/custom_primary_button.h"
#include "core/presentation/widgets/svg_picture.h"
#include "core/theme/app_theme.h"
#include "core/theme/text_styles.h"

namespace kelvora {

namespace {
// Makes one centred, wrapping, selectable label in the given style; PlainText keeps a path or
// message that contains markup characters from being read as rich text.
QLabel *paragraph(const QString &text, const QString &name, const TextStyle &style, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setFont(style.font());
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignCenter);
    // Paths and messages are for copying into a terminal or a report.
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    label->setTextFormat(Qt::PlainText);
    return label;
}
} // namespace

StartupFailureView::StartupFailureView(const StartupProblem &problem, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("startupFailureView"));
    setAutoFillBackground(true);
    setWindowTitle(QStringLiteral("Kelvora"));
    // Marks the page as showing content, through the property named by the application's ABI
    // header.
    setProperty(KELVORA_CONTENT_SHOWN_PROPERTY, true);

    auto *icon =
        new SvgPicture(SvgPicture::assetResource(QStringLiteral("assets/icons/kelvora.svg")), QSize(72, 72), {}, this);
    auto *title = paragraph(kelvora::tr(QStringLiteral("failures.startup.title")),
                            QStringLiteral("startupFailureTitle"), TextStyles::titleHeavy, this);
    // The problem's texts are translated once, here, in the language in force when the view is
    // built; a later language change does not reread them.
    m_reason = paragraph(problem.reason(), QStringLiteral("startupFailureReason"), TextStyles::subheaderLight, this);
    m_remedy = paragraph(problem.remedy(), QStringLiteral("startupFailureRemedy"), TextStyles::bodyHeavy, this);
    m_reason->setStyleSheet(QStringLiteral("color: %1;").arg(AppTheme::light().onSurface.name()));
    m_close = new CustomPrimaryButton(kelvora::tr(QStringLiteral("failures.startup.close")), this);
    m_close->setObjectName(QStringLiteral("startupFailureClose"));
    // Closes the top-level window that holds the view, not only the view itself.
    connect(m_close, &QAbstractButton::clicked, this, [this] { window()->close(); });

    auto *content = new QWidget(this);
    content->setMaximumWidth(480);
    content->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    column->addWidget(icon, 0, Qt::AlignHCenter);
    column->addWidget(title);
    column->addWidget(m_reason);
    column->addWidget(m_remedy);
    column->addSpacing(8);
    column->addWidget(m_close);

    // Centred, at most 480 wide: long paths wrap instead of widening the page.
    auto *row = new QHBoxLayout;
    row->addStretch(1);
    // The 1:100:1 stretch gives the content nearly all the width up to its maximum; the side
    // stretches then take what is left and centre it.
    row->addWidget(content, 100);
    row->addStretch(1);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->addStretch();
    layout->addLayout(row);
    layout->addStretch();
}

void StartupFailureView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Enter answers the page at once.
    m_close->setFocus(Qt::OtherFocusReason);
}

QString StartupFailureView::reason() const
{
    return m_reason->text();
}

QString StartupFailureView::remedy() const
{
    return m_remedy->text();
}

} // namespace kelvora
