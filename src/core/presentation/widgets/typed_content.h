#pragma once

#include <algorithm>

#include <QList>
#include <QVariant>

#include "core/presentation/widgets/form_field.h"

namespace kelvora {

// Something typed or ticked in fields that start empty: what closing the
// window would drop of a form meant to be saved, sent or written.
inline bool holdsTypedContent(const QList<FormField *> &fields)
{
    return std::any_of(fields.cbegin(), fields.cend(), [](const FormField *field) {
        const QVariant value = field->value();
        return value.typeId() == QMetaType::Bool ? value.toBool() : !value.toString().isEmpty();
    });
}

} // namespace kelvora
