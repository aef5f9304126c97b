/*
 * Styles a QLabel as a centred, word-wrapped caption in the heavy caption font with a fixed text
 * colour; the owner can replace the text later with setText.
 */
#include "features/control_boards_discovery/presentation/widgets/discovery_caption.h"

#include "core/presentation/widgets/kit_painting.h"
#include "core/theme/text_styles.h"

namespace kelvora {

DiscoveryCaption::DiscoveryCaption(const QString &text, QWidget *parent) : QLabel(text, parent)
{
    setObjectName(QStringLiteral("discoveryCaption"));
    setFont(TextStyles::captionHeavy.font());
    kit::setTextColor(this, kit::argb(0xFF5C6166));
    setAlignment(Qt::AlignCenter);
    setWordWrap(true);
}

} // namespace kelvora
