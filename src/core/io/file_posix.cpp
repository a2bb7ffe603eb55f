#if !defined(_WIN32)
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <system_error>

#include "io/file.hpp"
#include "io/path.hpp"

namespace tessar::io {

namespace {

struct Fd {
  int fd = -1;
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
};

bool write_all(int fd, const std::uint8_t* p, std::size_t n) {
  while (n > 0) {
    ssize_t w = ::write(fd, p, n);
    if (w < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    p += w;
    n -= std::size_t(w);
  }
  return true;
}

}  // namespace

std::string error_text(OsError e) { return std::generic_category().message(e.code); }

Expected<Bytes, OsError> read_file(const std::string& path) {
  Fd f;
  do {
    f.fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  } while (f.fd < 0 && errno == EINTR);
  if (f.fd < 0) return unexpected(OsError{errno});
  struct stat st {};
  if (::fstat(f.fd, &st) != 0) return unexpected(OsError{errno});
  if (S_ISDIR(st.st_mode)) return unexpected(OsError{EISDIR});
  Bytes data;
  // The size is only a hint: files that grow, shrink or report 0 (pipes, /proc) still read whole.
  // One byte beyond it leaves room for the read that finds the end, so a file of the size it
  // reports is read without growing (and copying) the buffer.
  if (S_ISREG(st.st_mode) && st.st_size > 0) data.reserve(std::size_t(st.st_size) + 1);
  std::size_t chunk = 1 << 16;
  for (;;) {
    if (data.capacity() == data.size()) data.reserve(data.size() + std::max(chunk, data.size() / 2));
    std::size_t old = data.size();
    std::size_t room = data.capacity() - old;
    data.resize(data.capacity());
    ssize_t r = ::read(f.fd, data.data() + old, room);
    if (r < 0) {
      data.resize(old);
      if (errno == EINTR) continue;
      return unexpected(OsError{errno});
    }
    data.resize(old + std::size_t(r));
    if (r == 0) break;
  }
  return data;
}

Expected<Done, OsError> write_file_replacing(const std::string& path, std::span<const std::uint8_t> data) {
  // A directory or an unwritable location fails here, before anything is created.
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return unexpected(OsError{EISDIR});

  std::string tmp;
  Fd f;
  for (unsigned attempt = 0; f.fd < 0; ++attempt) {
    tmp = beside(path, ".tessar-" + std::to_string(::getpid()) + "-" + std::to_string(attempt) + ".tmp");
    f.fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (f.fd < 0 && (errno != EEXIST || attempt > 1000)) return unexpected(OsError{errno});
  }
  bool ok = write_all(f.fd, data.data(), data.size()) && ::fsync(f.fd) == 0;
  int err = errno;
  if (ok && ::close(f.fd) != 0) {
    ok = false;
    err = errno;
  }
  f.fd = -1;
  if (ok && ::rename(tmp.c_str(), path.c_str()) != 0) {
    ok = false;
    err = errno;
  }
  if (!ok) {
    ::unlink(tmp.c_str());
    return unexpected(OsError{err});
  }
  return Done{};
}

Expected<Done, OsError> write_stream(Stream stream, std::span<const std::uint8_t> data) {
  if (!write_all(stream == Stream::Output ? STDOUT_FILENO : STDERR_FILENO, data.data(), data.size()))
    return unexpected(OsError{errno});
  return Done{};
}

std::vector<std::string> program_arguments(int argc, char** argv) { return std::vector<std::string>(argv, argv + argc); }

}  // namespace tessar::io
#endif
