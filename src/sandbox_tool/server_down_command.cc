/*
 * Marks the application server of an existing desk as down or up, checking the on/off word before
 * the desk is opened.
 */
#include <iostream>

#include "commands.h"
#include "db/sandbox/desk_file.h"
#include "db/sandbox/sessions.h"
#include "tool_arguments.h"

namespace kestrel::sandbox_tool {

int SetServerDownCommand(const std::vector<std::string>& words) {
  const ToolArguments arguments(words, {});
  arguments.ExpectPositionals(2);
  const std::string& state = arguments.Positional(1);
  if (state != "on" && state != "off") throw UsageError("expected on or off, got: " + state);
  auto desk = db::sandbox::DeskFile::OpenExisting(arguments.Positional(0));
  // The word describes the down state: "on" passes true and reports the server as down.
  db::sandbox::SetApplicationServerDown(*desk, state == "on");
  std::cout << "application server " << (state == "on" ? "down" : "up") << '\n';
  return kExitOk;
}

}  // namespace kestrel::sandbox_tool
