#pragma once

#include <string>
#include <vector>

namespace kestrel {

// How a run reads the arguments after the program's name, on every platform.

// True when the run was given no command line: no argument, or one empty
// argument (the arguments joined with spaces are the empty text).
bool CommandLineIsEmpty(const std::vector<std::string>& arguments);

// The command line's tokens. One argument is the command-line text: trimmed
// of outer spaces and split at every space, so two spaces in a row give an
// empty token. Two or more arguments are taken as given, one token each,
// trimmed of outer spaces, so a directory whose name holds a space stays
// whole and an empty argument is an empty token.
std::vector<std::string> CommandLineTokens(const std::vector<std::string>& arguments);

// True when the tokens hold a non-empty NAME and a non-empty DIRECTORY, the
// first two: the command line a request needs.
bool CommandLineNamesNameAndDirectory(const std::vector<std::string>& arguments);

// The options that stand for the whole command line. Only an argument vector
// of exactly one entry spelled this way selects one ("-h" and "-V" as short
// forms of "--help" and "--version"); anything else is a request, whatever
// its names look like.
enum class FrontDoorOption { kNone, kHelp, kVersion, kCheck, kProbe, kMetrics };
FrontDoorOption FrontDoorOptionOf(const std::vector<std::string>& arguments);

}  // namespace kestrel
