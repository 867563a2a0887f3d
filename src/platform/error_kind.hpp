#pragma once
// A failure that carries its kind: the name the page receives beside the text
// (e.g. "WrongPassphraseError"), so a screen can tell a cancelled picker from
// a real failure. Every module's own error types derive from it, so the bridge
// maps all of them with one rule.
#include <stdexcept>
#include <string>

namespace quavel::platform {

class KindedError : public std::runtime_error {
public:
    KindedError(std::string kind, const std::string& message) : std::runtime_error(message), kind_(std::move(kind)) {}
    const std::string& kind() const { return kind_; }

private:
    std::string kind_;
};

} // namespace quavel::platform
