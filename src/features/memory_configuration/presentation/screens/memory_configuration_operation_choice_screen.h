#pragma once

#include <memory>

#include "core/presentation/base/base_secondary_screen.h"

namespace kelvora {

class MemoryConfigurationFlow;
class OperationChoiceCard;

// The start of the memory flow: offers to create a memory (not through a
// gateway) or to edit a stored one. Each choice starts the flow afresh.
class MemoryConfigurationOperationChoiceScreen final : public BaseSecondaryScreen {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MemoryConfigurationOperationChoiceScreen)
public:
    explicit MemoryConfigurationOperationChoiceScreen(std::shared_ptr<MemoryConfigurationFlow> flow,
                                                      QWidget *parent = nullptr);

    const std::shared_ptr<MemoryConfigurationFlow> &flow() const { return m_flow; }
    OperationChoiceCard *createCard() const { return m_create; }
    OperationChoiceCard *editCard() const { return m_edit; }

    void create();
    void edit();

private:
    std::shared_ptr<MemoryConfigurationFlow> m_flow;
    OperationChoiceCard *m_create = nullptr;
    OperationChoiceCard *m_edit;
};

} // namespace kelvora
