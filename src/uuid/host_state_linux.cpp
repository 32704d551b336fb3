// The host's version 7 word on Linux: the first 8 bytes of a 4096-byte file
// in /dev/shm (tmpfs, where POSIX shared memory lives), mapped shared.
#if defined(__linux__)

#include <errno.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "uuid/host_state.h"

namespace morvi {

namespace {

constexpr off_t kStateBytes = 4096;

[[noreturn]] void refuse(const std::string& path, const std::string& why) {
  MORVI_ABORT_OS(kHostState, path + " " + why);
}

std::string os_error(int error) { return std::string(std::strerror(error)) + " (errno " + std::to_string(error) + ")"; }

// Closes the descriptor on every way out.
struct Descriptor {
  int fd;
  ~Descriptor() {
    if (fd >= 0) ::close(fd);
  }
};

}  // namespace

std::string host_state_path() {
  const char* dir = std::getenv("MORVI_HOST_STATE_DIR");
  const std::string base = dir && *dir ? dir : "/dev/shm";
  return base + "/morvi-v7-host." + std::to_string(::geteuid());
}

HostWord& map_host_state(const std::string& path) {
  // O_NOFOLLOW: a symbolic link planted at the name is refused, not followed.
  // The mode is 0600 whatever the umask (it can only take bits away).
  Descriptor file{::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600)};
  if (file.fd < 0) {
    const int error = errno;
    if (error == ELOOP) refuse(path, "is a symbolic link");
    refuse(path, "could not be opened: " + os_error(error));
  }
  struct stat st;
  if (::fstat(file.fd, &st) != 0) refuse(path, "could not be read: " + os_error(errno));
  if (!S_ISREG(st.st_mode)) refuse(path, "is not a regular file");
  if (st.st_uid != ::geteuid()) {
    refuse(path, "belongs to uid " + std::to_string(st.st_uid) + ", not to this user (uid " +
                     std::to_string(::geteuid()) + ")");
  }
  if ((st.st_mode & 077) != 0) {
    char mode[8];
    std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(st.st_mode & 07777));
    refuse(path, std::string("has mode ") + mode + ": it must grant no one but its owner any access");
  }
  // A umask that took the owner's own bits away (0277) leaves a file that
  // the next process could not open: the owner's read and write are put back.
  if ((st.st_mode & 0600) != 0600 && ::fchmod(file.fd, 0600) != 0) {
    refuse(path, "could not be given mode 0600: " + os_error(errno));
  }
  // Processes that create the file at once all grow it to the same length,
  // which keeps what another already wrote there.
  if (st.st_size < kStateBytes && ::ftruncate(file.fd, kStateBytes) != 0) {
    refuse(path, "could not be sized: " + os_error(errno));
  }
  void* map = ::mmap(nullptr, kStateBytes, PROT_READ | PROT_WRITE, MAP_SHARED, file.fd, 0);
  if (map == MAP_FAILED) refuse(path, "could not be mapped: " + os_error(errno));
  return *static_cast<HostWord*>(map);  // page-aligned; zero bytes are position 0
}

}  // namespace morvi

#endif  // __linux__
