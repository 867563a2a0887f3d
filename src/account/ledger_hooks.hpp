#pragma once
// What the Auth session needs from the ledger and storage layers, kept as a
// seam so sign-in does not depend on how saving and the open ledger work.
#include <functional>
#include <optional>
#include <string>

namespace quavel::account {

class LedgerHooks {
public:
    virtual ~LedgerHooks() = default;
    // Sets or clears the ledger key in force.
    virtual void setLedgerKey(std::optional<std::string> key) = 0;
    // Saves until the storage place holds every change; `done` gets the text
    // of the failure that stopped it, or none.
    virtual void saveAllChanges(std::function<void(std::optional<std::string> failure)> done) = 0;
    virtual void closeDatabase() = 0;
    virtual bool isDatabaseOpen() const = 0;
};

// Whether the platform can authenticate the user biometrically. This desktop
// has no such service, so the biometric screens are never offered.
class BiometricService {
public:
    virtual ~BiometricService() = default;
    virtual bool isAvailable() const = 0;
};

class NoBiometricService : public BiometricService {
public:
    bool isAvailable() const override { return false; }
};

} // namespace quavel::account
