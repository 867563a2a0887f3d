#pragma once
// The page's setup commands (`setup.*`): the start-up and cloud restores, the
// cloud status, the open panel's steps, creating and importing ledgers and
// the cloud panel's connect. Every command answers later; a failure rejects
// with {name: the error's kind, message: the text to show}.
#include "bridge/bridge.hpp"

namespace quavel::account::setup {

class LedgerSetup;

void registerSetupCommands(bridge::CommandRegistry& registry, LedgerSetup& setup);

} // namespace quavel::account::setup
