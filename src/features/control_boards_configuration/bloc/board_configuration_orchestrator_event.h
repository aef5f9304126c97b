#pragma once

#include <variant>

#include <QString>

namespace kelvora {

// Reads the board model and the configuration block into the codec.
struct ConfigurationRequested {
    bool operator==(const ConfigurationRequested &) const = default;
};
// Writes the codec's block back, bank 1 then bank 2.
struct SaveParametersRequested {
    bool operator==(const SaveParametersRequested &) const = default;
};
struct SavePasswordRequested {
    QString password;
    bool operator==(const SavePasswordRequested &) const = default;
};
struct DiagnosticsRequested {
    bool operator==(const DiagnosticsRequested &) const = default;
};
// Stores the codec's block as a new board entry.
struct SaveConfigurationRequested {
    QString name;
    QString address;
    bool operator==(const SaveConfigurationRequested &) const = default;
};

using BoardConfigurationOrchestratorEvent =
    std::variant<ConfigurationRequested, SaveParametersRequested, SavePasswordRequested, DiagnosticsRequested,
                 SaveConfigurationRequested>;

} // namespace kelvora
