// The host's version 7 word (host_order.h) in memory that every process of
// the user maps and no other user can, one form per platform:
//   Linux           host_state_linux.cpp: a file in /dev/shm (tmpfs, POSIX
//                   shared memory), mode 0600, its name holding the uid
//   anything else   host_state_unsupported.cpp: fails (ARCHITECTURE.md
//                   describes the macOS and Windows forms)
#pragma once

#include <string>

#include "uuid/host_order.h"

namespace morvi {

// Where the host's word lives for this user: the directory named by the
// environment variable MORVI_HOST_STATE_DIR, else the platform's own place,
// and a name with the user's id in it.
std::string host_state_path();

// Maps the word of the file at `path`, creating the file (all zeros: a word
// at position 0 is a valid state) when there is none. Refuses a file that is
// a symbolic link, is not a regular file, belongs to another user or grants
// anyone but its owner any access. Every refusal and every failure of the OS
// aborts with source kHostState and a message that says why; nothing is
// left open. The mapping lasts as long as the process (and its children of
// fork(), which share it); the file lasts until it is removed or the host
// restarts.
HostWord& map_host_state(const std::string& path);

}  // namespace morvi
