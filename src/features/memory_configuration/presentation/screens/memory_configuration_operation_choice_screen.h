#pragma once

#include <memory>
#include <optional>

#include <QCoroTask>
#include <QPointer>

#include "core/presentation/base/base_secondary_screen.h"

namespace kelvora {

class MemoryConfigurationFlow;
class OperationChoiceCard;

// The start of the memory flow: offers to create a memory (not through a
// gateway) or to edit a stored one. Each choice starts the flow afresh.
// Opened to write again a write that was cut short, it goes on to the write
// summary with what that write was writing.
class MemoryConfigurationOperationChoiceScreen final : public BaseSecondaryScreen {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MemoryConfigurationOperationChoiceScreen)
public:
    struct CutShortWrite {
        std::optional<qint64> memoryId;
    };

    explicit MemoryConfigurationOperationChoiceScreen(std::shared_ptr<MemoryConfigurationFlow> flow,
                                                      std::optional<CutShortWrite> resume = std::nullopt,
                                                      QWidget *parent = nullptr);

    const std::shared_ptr<MemoryConfigurationFlow> &flow() const { return m_flow; }
    OperationChoiceCard *createCard() const { return m_create; }
    OperationChoiceCard *editCard() const { return m_edit; }

    void create();
    void edit();

protected:
    void showEvent(QShowEvent *event) override;

private:
    static QCoro::Task<> resumeWrite(QPointer<MemoryConfigurationOperationChoiceScreen> self,
                                     std::optional<qint64> memoryId);

    std::shared_ptr<MemoryConfigurationFlow> m_flow;
    std::optional<CutShortWrite> m_resume;
    OperationChoiceCard *m_create = nullptr;
    OperationChoiceCard *m_edit;
};

} // namespace kelvora
