#pragma once

namespace kelvora {

// Application-level state: an in-memory debug flag, off at every start, that
// the settings switch sets and the error texts follow.
class AppService final {
public:
    AppService() = default;
    AppService(const AppService &) = delete;
    AppService &operator=(const AppService &) = delete;

    bool debugMode() const { return m_debugMode; }
    void setDebugMode(bool debugMode);

private:
    bool m_debugMode = false;
};

} // namespace kelvora
