// Writes the reference ledger to the file named on the command line.
#include "reference_ledger.hpp"

#include <fstream>
#include <iostream>

int main(int argc, char** argv) {
    // Exactly one argument, the output path, is accepted; anything else exits with status 2.
    if (argc != 2) {
        std::cerr << "usage: " << argv[0] << " OUTPUT.sqlite\n";
        return 2;
    }
    const auto image = quavel::ledger::bench::buildReferenceLedger();
    // An existing file is truncated, so a rerun replaces it.
    std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
    // Catches a failed open as well as a failed write; either one exits with status 1.
    if (!out) {
        std::cerr << "could not write " << argv[1] << "\n";
        return 1;
    }
    std::cout << argv[1] << ": " << image.size() << " bytes\n";
    return 0;
}
