/*
 * Gives each AI task the word its setting names use; a value outside the enum falls back to
 * "chat".
 */
#include "ai/ai_settings.hpp"

namespace quavel::server {

const char* aiTaskName(AiTask task) {
    switch (task) {
    case AiTask::Chat: return "chat";
    case AiTask::Receipt: return "receipt";
    case AiTask::Statement: return "statement";
    }
    return "chat";
}

} // namespace quavel::server
