// Runs one of the file operations and ends, as a crash would, before its Nth file operation:
//   file_faults_child OPERATION FOLDER N =ARGUMENT
// Exits with 0 when the operation reported success without reaching N, 1 when it reported failure.

#include <string>

#include "platform/file_faults.h"
#include "platform/process.h"
#include "tests/file_faults/operations.h"

int main() {
  const std::vector<std::string> arguments = platform::CommandLineArguments();
  const test::FileOperation& operation = test::FindFileOperation(arguments.at(1));
  const platform::Path folder = platform::PathFromUtf8(arguments.at(2));
  operation.open(folder);
  platform::ArmFileFault(std::stoull(arguments.at(3)), platform::FileFault::kExit);
  return operation.run(folder, arguments.at(4).substr(1)) ? 0 : 1;
}
