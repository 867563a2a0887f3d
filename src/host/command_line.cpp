/*
 * Turns the program's argument list into a CommandLine and supplies the help text.
 * parseCommandLine walks the arguments once: exact matches set flags, and the options that carry a
 * file keep the text after "=". Only the first problem found is kept in error, so a later unknown
 * option does not overwrite an earlier message. The rule that scripted file dialogs need
 * automation is checked after the loop, so the order of the two options on the command line does
 * not matter.
 */
#include "host/command_line.hpp"

#include "host/identity.hpp"

#include <string_view>

namespace quavel::host {

namespace {
// Its size also gives where the file name starts in the argument.
constexpr std::string_view kFileDialogAnswers = "--file-dialog-answers=";
} // namespace

CommandLine parseCommandLine(const std::vector<std::string>& args) {
    CommandLine cl;
    // Arguments are matched whole, so "--verbose=1" or a combined "-hv" falls through to the
    // unknown-option branch.
    for (const auto& a : args) {
        if (a == "--help" || a == "-h")
            cl.help = true;
        else if (a == "--version" || a == "-V")
            cl.version = true;
        else if (a == "--verbose" || a == "-v")
            cl.verbose = true;
        else if (a == "--automation")
            cl.automation = true;
        else if (a == "--admin")
            cl.admin = true;
        else if (a == "--measure-startup")
            cl.measureStartup = true;
        else if (a == "--measure-dashboard")
            cl.measureDashboard = true;
        else if (a.starts_with("--measure-main-loop="))
            cl.measureMainLoop = a.substr(std::string("--measure-main-loop=").size());
        else if (a.starts_with("--record-urls="))
            cl.recordUrls = a.substr(std::string("--record-urls=").size());
        else if (a.starts_with(kFileDialogAnswers)) {
            // Example: "--file-dialog-answers=a.txt" leaves "a.txt"; when the option is repeated,
            // only the last value is kept.
            cl.fileDialogAnswers = a.substr(kFileDialogAnswers.size());
            // An empty value is reported only if nothing earlier failed, which keeps the first
            // message.
            if (cl.fileDialogAnswers.empty() && cl.error.empty()) cl.error = "--file-dialog-answers needs a file";
        }
        else if (cl.error.empty())
            cl.error = "unknown option: " + a;
    }
    // Runs only with no earlier error and a file actually named; "--file-dialog-answers=" on its
    // own has already failed above.
    if (cl.error.empty() && !cl.fileDialogAnswers.empty() && !cl.automation)
        // Scripted dialogs would let a file on disk choose where the ledger
        // goes; only an automated test run may ask for that.
        cl.error = "--file-dialog-answers is only allowed together with --automation";
    return cl;
}

// Rebuilt at each call from kProductName and kVersion; the option list is written out by hand here
// and is not taken from parseCommandLine.
std::string usageText() {
    return std::string(kProductName) + " " + kVersion + " — personal finance tracker\n\n"
           "Usage: quavel [options]\n\n"
           "  -h, --help              show this help and exit\n"
           "  -V, --version           show the version and exit\n"
           "  -v, --verbose           also write the diagnostic log to stderr\n"
           "      --admin             open the administration console (its sign-in)\n"
           "      --automation        allow WebDriver to drive the window (tests)\n"
           "      --record-urls=FILE  write outside addresses to FILE instead of opening them (tests)\n"
           "      --file-dialog-answers=FILE\n"
           "                          answer file dialogs from the lines of FILE (tests; needs --automation)\n"
           "      --measure-startup   print the milliseconds to the first screen, then quit (benchmarks)\n"
           "      --measure-dashboard print the milliseconds to the dashboard drawn, then quit (benchmarks)\n"
           "      --measure-main-loop=FILE\n"
           "                          append the interface thread's longest stall of every quarter\n"
           "                          second to FILE (benchmarks)\n\n"
           "Environment: QUAVEL_API_ORIGIN and QUAVEL_REALTIME_HOST override the account server.\n";
}

} // namespace quavel::host
