#pragma once

#include <memory>

#include "core/enums/data_type.h"
#include "core/presentation/bloc/state_holder.h"

namespace kelvora {

class BoardConfigurationDocument;

struct AdvancedModeState {
    bool operator==(const AdvancedModeState &) const = default;
};

// Reads any byte or word of the block for the advanced mode.
class AdvancedModeCubit final : public Cubit<AdvancedModeState> {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AdvancedModeCubit)
public:
    explicit AdvancedModeCubit(std::shared_ptr<BoardConfigurationDocument> document, QObject *parent = nullptr);

    // 0 for anything the block cannot give.
    int getParamValue(int index, DataType dataType) const;

    BoardConfigurationDocument &document() const { return *m_document; }

private:
    std::shared_ptr<BoardConfigurationDocument> m_document;
};

} // namespace kelvora
