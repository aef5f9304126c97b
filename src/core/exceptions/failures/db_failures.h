/*
 * Declares the local database's not-found failure, an error with its own translation key.
 */
#pragma once

#include "core/exceptions/custom_exception.h"

namespace kelvora {
KELVORA_EXCEPTION_CLASS(DbNotFoundFailure, "failures.db_not_found", true);
} // namespace kelvora
