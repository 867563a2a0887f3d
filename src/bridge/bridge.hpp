#pragma once
// The bridge between page and core: calls answered through Replies
// (reply.hpp), commands registered as typed functions (command_registry.hpp),
// events to the page through an EventSink.
#include "bridge/command_registry.hpp"
#include "bridge/reply.hpp"
