#pragma once

#include "core/exceptions/failures/remote_data_failures.h"
