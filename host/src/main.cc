// Quenfold desktop host: main -> run.
#include "app_config.h"
#include "asset_table.h"
#include "host_app.h"
#include "log.h"
#include "run_options.h"

// Reads run options from the environment first, so a log level given there installs the stderr
// sink before the app is built.
int main(int argc, char** argv) {
  const quenfold::RunOptions options = quenfold::run_options_from_environment();
  if (options.log_level) quenfold::log::install_stderr_sink(*options.log_level);
  quenfold::HostApp app(quenfold::builtin_app_config(),
                        quenfold::AssetTable(quenfold::builtin_client_assets()), options);
  // main's exit status is whatever app.run returns.
  return app.run(argc, argv);
}
