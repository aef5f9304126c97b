#pragma once

#include "core/platform/secure_store.h"
#include "core/storage/secure_storage_service.h"
#include "services/settings_service.h"
#include "support/test_fixture.h"

namespace kelvora::test {

// SettingsService over the real keychain, both lazily created as the
// container does.
class SettingsTest : public KelvoraTest {
protected:
    void SetUp() override
    {
        KelvoraTest::SetUp();
        ASSERT_TRUE(startKeychain());
        serviceLocator().registerLazySingleton<SecureStorageService>(
            [] { return std::make_shared<SecureStorageService>(SecureStore::platform()); });
        serviceLocator().registerLazySingleton<SettingsService>([] { return std::make_shared<SettingsService>(); });
    }
    static SettingsService &settings() { return serviceLocator().get<SettingsService>(); }
    static SecureStorageService &storage() { return serviceLocator().get<SecureStorageService>(); }
};

} // namespace kelvora::test
