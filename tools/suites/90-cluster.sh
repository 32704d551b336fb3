#!/usr/bin/env bash
# Keys made across a cluster, into one table. The suite builds the cluster on
# this machine: test hosts as network namespaces, each with its own address on
# one bridge; a PostgreSQL server listening on the bridge's address only (TCP,
# password authentication; no Unix socket for the workers); and a PSOCK
# cluster whose workers run inside the hosts' namespaces and connect to the
# master and to the server over TCP. tests/cluster/cluster.R drives it (what
# it checks is written there) and prints hosts, rows, conflicts, lost rows,
# the measured skew, the killed-worker check and the wall time.
#
# Everything the suite starts it stops on exit, whatever failed: the server,
# the namespaces and their links, the bridge. Traffic goes only to the
# bridge's own addresses (198.18.N.0/24, a range set aside for such tests).
# Runs as root (network namespaces need it); fails when it cannot build the
# cluster. Uses the installation of 20-r-check when it is newer than the
# sources, else installs the package into a temporary library.
# needs: postgresql iproute2 r-cran-dbi r-cran-rpostgresql
# limit: 2700
set -uo pipefail
out="$1"
cd "$(dirname "$0")/../.."
. tools/suites/common.bash
repo="$PWD"
count="$out/90-cluster.count"
hosts=${MORVI_CLUSTER_HOSTS:-4}
pgbin=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -1)
pgbin=${pgbin:-/usr/lib/postgresql/15/bin}

# Names of this run: short (interface names have at most 15 characters) and
# unlikely to meet another run's.
id=$(( $$ % 100000 ))
bridge="mvb$id"
prefix="mvc$id"
work=$(mktemp -d)
pgroot=""
as_server=()
created_ns=()
bridge_made=0

cleanup() {
  set +e
  if [ -n "$pgroot" ] && [ -f "$pgroot/data/postmaster.pid" ]; then
    "${as_server[@]}" "$pgbin/pg_ctl" -D "$pgroot/data" -m immediate -w -t 120 stop >/dev/null 2>&1 ||
      kill -9 "$(head -1 "$pgroot/data/postmaster.pid")" 2>/dev/null
  fi
  for ns in "${created_ns[@]}"; do
    # Whatever still runs in a host (a worker that outlived the driver) goes with it.
    pids=$(ip netns pids "$ns" 2>/dev/null)
    [ -n "$pids" ] && kill -9 $pids 2>/dev/null
    ip netns del "$ns" 2>/dev/null
  done
  [ "$bridge_made" -eq 1 ] && ip link del "$bridge" 2>/dev/null
  [ -n "$pgroot" ] && rm -rf "$pgroot"
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM
fail_setup() { echo "FAILED: $1"; echo "0 1" >"$count"; exit 1; }

[ "$(id -u)" -eq 0 ] || fail_setup "the cluster suite builds network namespaces and must run as root"
command -v ip >/dev/null || fail_setup "ip (iproute2) not found"
[ -x "$pgbin/initdb" ] || fail_setup "PostgreSQL server binaries not found in $pgbin"

# A /24 of 198.18.0.0/15 that no interface of this machine uses yet.
subnet=""
for third in $(seq $(( id % 200 + 20 )) 250) $(seq 20 $(( id % 200 + 19 ))); do
  if ! ip -4 addr show | grep -q "inet 198\.18\.$third\."; then subnet="198.18.$third"; break; fi
done
[ -n "$subnet" ] || fail_setup "no free test subnet in 198.18.0.0/16"
master_ip="$subnet.1"

lib=$(installed_morvi "$out" "$work" "$repo") || fail_setup "could not install morvi"

# ---- the hosts: one bridge, a namespace per host, a veth link each.
ip link add "$bridge" type bridge || fail_setup "could not create the bridge $bridge"
bridge_made=1
ip addr add "$master_ip/24" dev "$bridge" && ip link set "$bridge" up ||
  fail_setup "could not bring up the bridge"
for h in $(seq 1 "$hosts"); do
  ns="$prefix-h$h"
  ip netns add "$ns" || fail_setup "could not create the namespace $ns"
  created_ns+=("$ns")
  ip link add "${prefix}v$h" type veth peer name eth0 netns "$ns" &&
    ip link set "${prefix}v$h" master "$bridge" up &&
    ip -n "$ns" addr add "$subnet.$(( 10 + h ))/24" dev eth0 &&
    ip -n "$ns" link set eth0 up &&
    ip -n "$ns" link set lo up || fail_setup "could not link the namespace $ns"
done

# ---- PostgreSQL: listening on the bridge's address, password authentication.
pgroot=$(mktemp -d /tmp/morvi-pgc.XXXXXX)
if [ "$(id -u)" -eq 0 ]; then
  chown 65534:65534 "$pgroot"
  as_server=(setpriv --reuid=65534 --regid=65534 --clear-groups env HOME="$pgroot")
fi
password=$(od -An -N12 -tx1 /dev/urandom | tr -d ' \n')
printf '%s\n' "$password" >"$pgroot/pw"
chown 65534:65534 "$pgroot/pw" 2>/dev/null
"${as_server[@]}" "$pgbin/initdb" -D "$pgroot/data" -U morvi --pwfile="$pgroot/pw" \
  --auth-local=trust --auth-host=scram-sha-256 -E UTF8 --locale=C -N \
  >"$out/cluster-initdb.log" 2>&1 || { tail -20 "$out/cluster-initdb.log"; fail_setup "initdb failed"; }
echo "host all morvi $subnet.0/24 scram-sha-256" >>"$pgroot/data/pg_hba.conf"
"${as_server[@]}" "$pgbin/pg_ctl" -D "$pgroot/data" -l "$pgroot/server.log" -w -t 300 \
  -o "-k $pgroot -c listen_addresses=$master_ip -p 5432 -c max_connections=60 -F" start >/dev/null 2>&1 ||
  { cat "$pgroot/server.log"; fail_setup "the PostgreSQL server did not start"; }
echo "PostgreSQL $("$pgbin/psql" -h "$pgroot" -U morvi -d postgres -Atc 'SHOW server_version'):" \
  "listening on $master_ip:5432 only, scram-sha-256 for $subnet.0/24"

export MORVI_CLUSTER_SUBNET="$subnet" MORVI_CLUSTER_MASTER="$master_ip" MORVI_CLUSTER_PREFIX="$prefix"
export MORVI_CLUSTER_HOSTS="$hosts" MORVI_CLUSTER_PASSWORD="$password"
export MORVI_CLUSTER_RSH="$repo/tests/cluster/netns-rsh.sh"
R_LIBS="$lib" NOT_CRAN=true Rscript --vanilla tests/cluster/cluster.R "$count"
