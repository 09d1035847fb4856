#!/usr/bin/env bash
# The database server dies under load: the soak's devices and office PC on a primary with a
# synchronous standby (loopback, own network namespace); halfway the primary is killed with
# SIGKILL and the standby promoted. Prints the time from the kill until the hub answers OK
# again (at most 10 s) and checks that every order a device was told was stored is on the new
# primary, with the soak's checks of stock, lots, receivables and the ledger chain.
#
#   bench/failover.sh [--duration S] [--build DIR]     (default 60 s)
exec "$(dirname "$0")/soak.sh" --failover "$@"
