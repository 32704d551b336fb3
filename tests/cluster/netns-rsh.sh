#!/bin/sh
# The remote shell of the cluster suite's PSOCK workers. parallel starts a
# worker on a machine as `RSHCMD -l USER MACHINE COMMAND`; here MACHINE is a
# test host's network namespace, and the command runs inside it, with the
# caller's environment (R_LIBS among it).
[ "$1" = "-l" ] && shift 2
host=$1
shift
exec ip netns exec "$host" sh -c "$*"
