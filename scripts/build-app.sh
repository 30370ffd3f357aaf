#!/usr/bin/env bash
# Builds the application together with the simulated core library it loads.
exec "$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/build" "$@"
