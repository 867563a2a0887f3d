#pragma once
// Runs one of tests/services/*.mjs on node for a test: waits for its
// "listening on PORT" line and stops it with SIGTERM when the test is done
// (or when the test process dies).
#include <gio/gio.h>

#include <string>
#include <vector>

namespace quavel::server::testing {

class NodeServiceProcess {
public:
    // True when node can be found: without it the tests needing a service skip.
    static bool nodeAvailable();

    NodeServiceProcess(const std::string& script, const std::vector<std::string>& arguments);
    NodeServiceProcess(const NodeServiceProcess&) = delete;
    NodeServiceProcess& operator=(const NodeServiceProcess&) = delete;
    ~NodeServiceProcess();

    int port() const { return port_; }

private:
    GSubprocess* process_ = nullptr;
    int port_ = 0;
};

} // namespace quavel::server::testing
