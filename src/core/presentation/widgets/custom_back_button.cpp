/*
 * An arrow-and-label button whose text is either the label given at construction or the translated
 * default back text. retranslate sets the text once at construction and again on every
 * LanguageChange. A missing label therefore follows the language, while a given label stays as it
 * was passed.
 */
#include "core/presentation/widgets/custom_back_button.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>

#include "core/extensions/string_extensions.h"
#include "core/presentation/widgets/icon_view.h"
#include "core/presentation/widgets/kit_painting.h"
#include "core/theme/text_styles.h"

namespace kelvora {

CustomBackButton::CustomBackButton(std::optional<QString> label, QWidget *parent)
    : KitButton(parent), m_label(std::move(label))
{
    setObjectName(QStringLiteral("backButton"));
    setSurface(QColor(), 12);
    setOverlayColor(kit::argb(0xFFE0E4E8));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 8, 3, 8);
    row->setSpacing(8);
    row->addWidget(new IconView(AppIcon::ArrowBack, 24, Qt::black, this));
    // Starts empty because retranslate, at the end of the constructor, fills in the text.
    m_text = makeLabel(QString(), TextStyles::subheaderLight.font(), Qt::black);
    m_text->setObjectName(QStringLiteral("backLabel"));
    row->addWidget(m_text);
    retranslate();
}

QString CustomBackButton::labelText() const
{
    return m_text->text();
}

void CustomBackButton::changeEvent(QEvent *event)
{
    KitButton::changeEvent(event);
    // Only language changes need new text. Every other event stops at the base handler.
    if (event->type() == QEvent::LanguageChange)
        retranslate();
}

void CustomBackButton::retranslate()
{
    // value_or translates the default even when a label was given, but a given label is always the
    // one shown.
    m_text->setText(m_label.value_or(kelvora::tr(QStringLiteral("miscellaneous.buttons.back"))));
}

} // namespace kelvora
