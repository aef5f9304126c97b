#pragma once

#include <memory>

#include "core/presentation/base/unsaved_work.h"
#include "features/memory_configuration/memory_configuration_document.h"

namespace kelvora {

// A screen of the memory flow once the memory is chosen: what the user changed
// and the flow has not written yet is unsaved work while the screen is open.
// Its back keeps the flow's own rule; closing the window asks.
class UnwrittenMemory : public UnsavedWork {
public:
    bool hasUnsavedWork() const override { return m_document->hasUnwrittenChanges(); }

protected:
    explicit UnwrittenMemory(std::shared_ptr<const MemoryConfigurationDocument> document)
        : m_document(std::move(document))
    {
    }

private:
    std::shared_ptr<const MemoryConfigurationDocument> m_document;
};

} // namespace kelvora
