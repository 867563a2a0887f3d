#pragma once
// The program's command-line options.
#include <optional>
#include <string>
#include <vector>

namespace quavel::host {

struct CommandLine {
    bool help = false;
    bool version = false;
    bool verbose = false;     // echo the log to stderr
    bool automation = false;  // let WebDriver drive the window (tests)
    bool admin = false;       // open at the administration console's sign-in
    std::string recordUrls;   // append opened addresses to this file instead (tests)
    bool measureStartup = false; // print the time to the first screen and quit (benchmarks)
    bool measureDashboard = false; // print the time to the dashboard drawn and quit (benchmarks)
    std::string measureMainLoop;  // append the loop's longest gaps to this file (benchmarks)
    std::string fileDialogAnswers; // answer file dialogs from this file (tests; needs automation)
    std::string error;        // set when the arguments cannot be understood
};

CommandLine parseCommandLine(const std::vector<std::string>& args);
std::string usageText();

} // namespace quavel::host
