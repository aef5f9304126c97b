/*
 * Declares the interface for listing the available languages, awaited as a task that yields a list
 * of locale descriptions.
 */
#pragma once

#include <QCoroTask>
#include <QList>

#include "models/locale/locale_info.h"

namespace kelvora {

class LocaleAbstractRepository {
public:
    virtual ~LocaleAbstractRepository() = default;
    virtual QCoro::Task<QList<LocaleInfo>> findAll() = 0;
};

} // namespace kelvora
