#pragma once

#include "repositories/locale_repository/locale_abstract_repository.h"

namespace kelvora {

class ApiClient;

// The languages the cloud service offers (GET "/i18n/locales").
class LocaleApiRepository final : public LocaleAbstractRepository {
public:
    explicit LocaleApiRepository(ApiClient &client) : m_client(&client) {}

    // Entries without a plain language code are left out; a body that is not
    // an array gives an empty list; a failed call throws.
    QCoro::Task<QList<LocaleInfo>> findAll() override;

private:
    ApiClient *m_client;
};

// Made afresh for every use.
struct LocaleRepository final {
    static LocaleApiRepository api(ApiClient &client) { return LocaleApiRepository(client); }
};

} // namespace kelvora
