#pragma once
// The settings screen's commands on the program's core over fakes and
// virtual time: the user signed in with the account key stored, and the
// current ledger open from a local file, as a previous run left it.
#include "unit/setup/setup_fixture.hpp"

#include <filesystem>
#include <string>

namespace quavel::settings::testing {

using account::setup::testing::Answer;
using account::setup::testing::asText;
using account::setup::testing::kAccountKey;
using account::setup::testing::kUserId;
using account::setup::testing::LedgerImage;
using bridge::Json;
using storage::Bytes;
using storage::testing::readFile;
using storage::testing::writeFile;

struct SettingsFixture : account::setup::testing::SetupFixture {
    std::string savedPath() const { return dir.file("ledger.sqlite"); }
    std::string documents(const std::string& name) const { return (dir.path() / "Documents" / name).string(); }

    // The current ledger, "Current wallet", opened from the saved place.
    void openCurrentLedger(bool withAccountKey = true) {
        const LedgerImage current{kUserId, "Ann", "ann@example.com", "Current wallet"};
        writeFile(savedPath(), withAccountKey ? current.sealed(logger, kAccountKey) : current.plain(logger));
        rememberLocalFile(savedPath());
        startSignedIn(Json{{"id", kUserId}, {"name", "Ann"}, {"email", "ann@example.com"}}, withAccountKey);
        const Answer booted = call("setup.bootRestore");
        ASSERT_EQ(booted.value, (Json{{"restored", true}})) << booted;
        ASSERT_EQ(openWalletName(), "Current wallet");
    }

    // The ledger a stored file holds, opened apart from the program's own.
    std::string walletInStoredFile(const Bytes& stored, const std::string& key) {
        const Bytes image = storage::isEncryptedLedgerFile(stored) ? storage::openLedgerFile(stored, key) : stored;
        ledger::LedgerDatabase other(logger);
        other.openDatabase(image);
        auto row = other.queryOne("SELECT name FROM wallets LIMIT 1");
        return row ? (*row)["name"].toText() : std::string();
    }
};

} // namespace quavel::settings::testing
