/*
 * A fixture that gives each test a SettingsService over a SecureStorageService on the platform
 * store.
 */
#pragma once

#include <memory>

#include "core/platform/secure_store.h"
#include "core/storage/secure_storage_service.h"
#include "services/settings_service.h"
#include "support/test_fixture.h"

namespace kelvora::test {

// SettingsService over the real keychain.
class SettingsTest : public KelvoraTest {
protected:
    void SetUp() override
    {
        KelvoraTest::SetUp();
        // A fatal failure here skips the test body when no keychain can be started.
        ASSERT_TRUE(startKeychain());
        m_storage = std::make_shared<SecureStorageService>(SecureStore::platform());
        m_settings = std::make_shared<SettingsService>(m_storage);
    }
    void TearDown() override
    {
        // Settings are reset first, since they hold the storage, and both go before the base
        // teardown.
        m_settings.reset();
        m_storage.reset();
        KelvoraTest::TearDown();
    }
    SettingsService &settings() const { return *m_settings; }
    SecureStorageService &storage() const { return *m_storage; }

private:
    std::shared_ptr<SecureStorageService> m_storage;
    std::shared_ptr<SettingsService> m_settings;
};

} // namespace kelvora::test
