// Quenfold desktop host: main -> run.
#include "app_config.h"
#include "asset_table.h"
#include "host_app.h"
#include "log.h"

int main(int argc, char** argv) {
  quenfold::log::install_sink_from_environment();
  quenfold::HostApp app(quenfold::builtin_app_config(),
                        quenfold::AssetTable(quenfold::builtin_client_assets()));
  return app.run(argc, argv);
}
