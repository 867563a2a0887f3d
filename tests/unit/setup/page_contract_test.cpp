// The page's typed contract (ui/src/bridge/*.ts) and the core's registered
// commands name the same set, so neither side can add, rename or drop a
// command without the other.
#include "host/host_commands.hpp"
#include "setup_fixture.hpp"

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>

namespace quavel::account::setup::testing {
namespace {

// The keys of the Commands maps: lines like `  "area.verb": { args: …`; an
// area's name may be camelCase ("adminSettings.save").
std::set<std::string> contractCommands(const std::filesystem::path& folder) {
    static const std::regex key(R"re(^\s*"([a-z][A-Za-z]*(?:\.[A-Za-z]+)+)":\s*\{)re");
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        const auto name = entry.path().filename().string();
        if (entry.path().extension() != ".ts" || name.ends_with(".test.ts")) continue;
        std::ifstream in(entry.path());
        std::string line;
        std::smatch m;
        while (std::getline(in, line))
            if (std::regex_search(line, m, key)) names.insert(m[1]);
    }
    return names;
}

struct PageContractTest : SetupFixture {};

TEST_F(PageContractTest, EveryCommandOfTheCoreIsInThePagesContractAndNoOther) {
    start();
    platform::RecordingUrlOpener opener;
    // The window registers the host's own commands beside the core's.
    host::registerHostCommands(core->registry(), opener, logger);
    const auto registered = core->registry().names();
    const std::set<std::string> coreNames(registered.begin(), registered.end());
    const auto page = contractCommands(std::filesystem::path(QUAVEL_SOURCE_DIR) / "ui/src/bridge");
    ASSERT_GT(page.size(), 50u) << "the contract was not found or not read";

    std::vector<std::string> onlyCore, onlyPage;
    std::set_difference(coreNames.begin(), coreNames.end(), page.begin(), page.end(), std::back_inserter(onlyCore));
    std::set_difference(page.begin(), page.end(), coreNames.begin(), coreNames.end(), std::back_inserter(onlyPage));
    EXPECT_TRUE(onlyCore.empty()) << "registered but missing from ui/src/bridge: " << ::testing::PrintToString(onlyCore);
    EXPECT_TRUE(onlyPage.empty()) << "in ui/src/bridge but not registered: " << ::testing::PrintToString(onlyPage);
}

} // namespace
} // namespace quavel::account::setup::testing
