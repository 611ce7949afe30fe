#pragma once
// The command line of pagrin-cli, parsed into plain values.

#include "core/ExportOptions.h"

#include <string>
#include <vector>

namespace pagrin {

struct CliOptions {
    ExportOptions options;
    std::string output;                 // -o: the index movie to write (with --each: the folder of the books)
    std::vector<std::string> inputs;    // pictures, folders and books, in order
    std::string partsUrl;               // --parts-url; empty: the player's folder
    bool sort = true;                   // --no-sort turns the name sort off
    bool each = false;                  // --each: one book per input, in the folder -o names
    bool quiet = false;
    int jobs = 0;                       // --jobs; 0: one per core
    bool showHelp = false;
    bool showVersion = false;
};

// Parses argv[1..]. On a usage error returns false and sets `error`.
bool parseCliOptions(const std::vector<std::string>& args, CliOptions& out, std::string& error);

const char* cliUsage();

} // namespace pagrin
