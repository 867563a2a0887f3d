#pragma once
// The answer of a dialog's action that may do nothing (a blank name, the
// last wallet): whether it changed the ledger.
#include <nlohmann/json.hpp>

namespace quavel::screens {

struct DoneResult {
    bool done = false;
};
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE(DoneResult, done)

} // namespace quavel::screens
