// Stands in for the system's package installer: it runs until its package is deleted.

#include <thread>

#include "platform/files.h"
#include "platform/process.h"

int main() {
  const std::vector<std::string> arguments = platform::CommandLineArguments();
  if (arguments.size() < 3 || arguments[1] != "/i") return 1;
  while (platform::IsFile(platform::PathFromUtf8(arguments[2]))) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}
