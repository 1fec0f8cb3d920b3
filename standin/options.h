// The command line of quillex-standin.
#pragma once

#include <optional>
#include <string>

#include "host/host_abi.h"

namespace standin {

struct options_t {
  std::string plugins;   // --plugins DIR: the folder of ketvar.so; empty: beside the viewer
  std::string scenario;  // --scenario FILE; empty: none
  std::string model;     // --model FILE: loaded before the scenario runs; empty: none
  api_version_t host_version{5, 47};    // --host-version MAJOR.MINOR
  std::string language = "en";          // --language CODE
  std::optional<std::string> today;     // --today yyyy.MM.dd
  std::optional<std::string> registry;  // --registry FILE
  std::optional<unsigned> seed;         // --seed N: the C library's random numbers
  bool trace = false;                   // --trace
  bool help = false;                    // --help
};

// Reads the arguments (argv[0] excluded). False, with the reason, for an unknown option, a
// missing or malformed value.
bool parse_options(int argc, const char* const* argv, options_t& options, std::string& error);

// "MAJOR.MINOR" with signed decimal numbers, e.g. "5.47" or "5.-1".
bool parse_version(const std::string& text, api_version_t& version);
// A real calendar date written "yyyy.MM.dd".
bool is_date(const std::string& text);

// The help text.
const char* usage();

}  // namespace standin
