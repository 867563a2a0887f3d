#pragma once
#include "support/local_time.hpp"

namespace quavel::app::testing {

using quavel::testing::localMs;
using quavel::testing::useTimeZone;

} // namespace quavel::app::testing
