#pragma once

#include <optional>

#include <QStringList>

namespace kelvora {

struct ControlBoardModelSettings;

// How many bytes of each bank a model's settings reach. A later parameter
// group of a board with two or more engines lives in the second bank, as the
// summary opens it; everything else in the first.
struct ConfigurationLayout {
    qsizetype firstBankSize = 0;
    qsizetype secondBankSize = 0;

    static ConfigurationLayout of(const ControlBoardModelSettings &settings);

    // Throws IncompleteConfigurationFailure for an empty bank or one shorter
    // than the settings reach: such a block would be read, saved or written
    // without the values the editors show. A missing second bank is not checked.
    void requireComplete(const QStringList &first, const std::optional<QStringList> &second) const;
};

} // namespace kelvora
