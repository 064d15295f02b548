// orvel-subtitle: subtitle documents from subtitle files, back to them, and
// into pictures.
#include <iostream>
#include <map>
#include <string>

#include "commands.h"
#include "cues.h"
#include "files.h"

int main(int argc, char** argv) {
  using namespace tool;
  const std::map<std::string, int (*)(const Arguments&)> commands = {
      {"import", Import}, {"export", Export}, {"round-trip", RoundTrip}, {"info", Info},
      {"fonts", Fonts},   {"render", Render}, {"convert", Convert}};
  RemoveTemporariesOnInterrupt();
  try {
    const Arguments arguments = ParseArguments(argc, argv);
    if (arguments.Has("version")) {
      std::cout << "orvel-subtitle " ORVEL_VERSION "\n";
      return 0;
    }
    if (arguments.Has("help") || arguments.command.empty()) {
      (arguments.command.empty() && !arguments.Has("help") ? std::cerr : std::cout) << kUsage;
      return arguments.Has("help") ? 0 : 2;
    }
    const auto command = commands.find(arguments.command);
    if (command == commands.end()) throw UsageError("unknown command '" + arguments.command + "' (see --help)");
    return command->second(arguments);
  } catch (const ToolError& error) {
    std::cerr << "orvel-subtitle: " << error.what() << "\n";
    return error.exit_code;
  } catch (const std::exception& error) {
    std::cerr << "orvel-subtitle: " << error.what() << "\n";
    return 1;
  }
}
