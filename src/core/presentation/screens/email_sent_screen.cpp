/*
 * Builds a centred column in the secondary screen's body: an animation, a translated title and the
 * caller's subtitle, between two stretches. On a language change only the title is translated
 * again; the subtitle keeps the text it was given, since the screen holds no key for it.
 */
#include "core/presentation/screens/email_sent_screen.h"

#include <QEvent>
#include <QLabel>
#include <QVBoxLayout>

#include "core/extensions/string_extensions.h"
#include "core/presentation/widgets/base_secondary_app_bar.h"
#include "core/presentation/widgets/email_sent_animation.h"
#include "core/presentation/widgets/kit_painting.h"
#include "core/theme/text_styles.h"

namespace kelvora {

namespace {
const QString titleKey = QStringLiteral("core.presentation.screens.email_sent.title");
}

EmailSentScreen::EmailSentScreen(QString subtitle, QWidget *parent)
    : BaseSecondaryScreen(new BaseSecondaryAppBar(true), nullptr, new QWidget, nullptr, true, parent)
{
    setObjectName(QStringLiteral("emailSentScreen"));
    auto *column = new QVBoxLayout(body());
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    // With stretch 1 here and 2 at the bottom, a third of the spare height lies above the content
    // and two thirds below, so the content sits above the middle.
    column->addStretch(1);
    auto *animation = new EmailSentAnimation(body());
    animation->setObjectName(QStringLiteral("emailSentAnimation"));
    column->addWidget(animation, 0, Qt::AlignHCenter);

    m_title = new QLabel(kelvora::tr(titleKey), body());
    m_title->setObjectName(QStringLiteral("emailSentTitle"));
    m_title->setAlignment(Qt::AlignCenter);
    m_title->setWordWrap(true);
    m_title->setFont(TextStyles::titleHeavy.font());
    kit::setTextColor(m_title, kit::argb(0xFF1E1D1C));
    column->addWidget(m_title);

    m_subtitle = new QLabel(subtitle, body());
    m_subtitle->setObjectName(QStringLiteral("emailSentSubtitle"));
    m_subtitle->setAlignment(Qt::AlignCenter);
    m_subtitle->setWordWrap(true);
    m_subtitle->setFont(TextStyles::subheaderLight.font());
    kit::setTextColor(m_subtitle, kit::argb(0xFF91979D));
    column->addWidget(m_subtitle);
    column->addStretch(2);
}

void EmailSentScreen::changeEvent(QEvent *event)
{
    // The base class handles every change event first; only LanguageChange is acted on here.
    BaseSecondaryScreen::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        m_title->setText(kelvora::tr(titleKey));
}

} // namespace kelvora
