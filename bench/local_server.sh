#!/usr/bin/env bash
# Requests per second of the loopback asset server, under a load with one
# malformed request in ten, and for a 100 KB asset alone.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
"$BUILD_DIR/bench/local_server_load" --requests 100000 --connections 64 --rate-requests 20000
