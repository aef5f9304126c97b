#pragma once

#include "core/exceptions/custom_exception.h"

namespace kelvora {
// A new memory password sent through the relay that reading back did not
// find on the receiver: the memory is neither locked nor stored.
KELVORA_EXCEPTION_CLASS(UnconfirmedMemoryPasswordFailure, "failures.unconfirmed_memory_password", true);
// A receiver stores a password one byte a character.
KELVORA_EXCEPTION_CLASS(InvalidMemoryPasswordFailure, "failures.invalid_memory_password", true);
// A memory being written again that another device deleted meanwhile: the
// receiver is not written, since the store would fail.
KELVORA_EXCEPTION_CLASS(MemoryDeletedElsewhereFailure, "failures.memory_deleted_elsewhere", true);
// The receiver's write that was cut short holds something else, and the user
// did not drop it: this write would end it unasked.
KELVORA_EXCEPTION_CLASS(KeptWriteInTheWayFailure, "failures.kept_write_in_the_way", true);
} // namespace kelvora
