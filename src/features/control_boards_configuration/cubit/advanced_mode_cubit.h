#pragma once

#include <memory>

#include "core/enums/data_type.h"
#include "core/presentation/bloc/state_holder.h"

namespace kelvora {

class HexConfigurationCodec;

struct AdvancedModeState {
    bool operator==(const AdvancedModeState &) const = default;
};

// Reads any byte or word of the block for the advanced mode.
class AdvancedModeCubit final : public Cubit<AdvancedModeState> {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AdvancedModeCubit)
public:
    explicit AdvancedModeCubit(std::shared_ptr<HexConfigurationCodec> codec, QObject *parent = nullptr);

    // 0 for anything the block cannot give.
    int getParamValue(int index, DataType dataType) const;

    HexConfigurationCodec &codec() const { return *m_codec; }

private:
    std::shared_ptr<HexConfigurationCodec> m_codec;
};

} // namespace kelvora
