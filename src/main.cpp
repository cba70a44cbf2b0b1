/*
 * Runs the windowed app and returns its result as exit code.
 */
#include "src/halvorn_app.h"

int main() {
  return qor::ui::RunWindowedApp(halvorn::GetAppFactory());
}
