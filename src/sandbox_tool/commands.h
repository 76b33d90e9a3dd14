#pragma once

#include <string>
#include <vector>

namespace kestrel::sandbox_tool {

// One tool command: runs with the words after its name and returns the exit
// code. Throws UsageError for a wrong command line and DeskFileError (or
// std::exception) for a failure.
using Command = int (*)(const std::vector<std::string>& words);

int CreateCommand(const std::vector<std::string>& words);
int TicketsCommand(const std::vector<std::string>& words);
int SessionsCommand(const std::vector<std::string>& words);
int AddUserCommand(const std::vector<std::string>& words);
int AddLoginCommand(const std::vector<std::string>& words);
int AddObjectCommand(const std::vector<std::string>& words);
int AddScimCommand(const std::vector<std::string>& words);
int AddConfigCommand(const std::vector<std::string>& words);
int SetServerDownCommand(const std::vector<std::string>& words);

}  // namespace kestrel::sandbox_tool
