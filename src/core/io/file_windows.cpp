/*
 * Implements the file interface with the Windows wide-character API. Each UTF-8 path goes through
 * `wide` before any call, and system text comes back through `narrow`. `Handle` closes whatever it
 * still holds when it leaves scope. Reads and writes run in loops of at most 1 GiB, because each
 * call takes a 32-bit length.
 */
#if defined(_WIN32)
#include <windows.h>
#include <shellapi.h>

#include <algorithm>
#include <string>

#include "io/file.hpp"
#include "io/path.hpp"

namespace tessar::io {

namespace {

// Owns one file handle; code that closes the handle itself must reset `h` to INVALID_HANDLE_VALUE
// so it is not closed twice.
struct Handle {
  HANDLE h = INVALID_HANDLE_VALUE;
  ~Handle() {
    if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
  }
};

OsError last_error() { return OsError{int(GetLastError())}; }

// The file API takes UTF-16 paths; text that is not UTF-8 names no file.
Expected<std::wstring, OsError> wide(const std::string& utf8) {
  // An empty string is returned early because the sizing call would report 0, which would
  // otherwise read as failure.
  if (utf8.empty()) return std::wstring();
  if (utf8.size() > std::size_t(INT_MAX)) return unexpected(OsError{ERROR_FILENAME_EXCED_RANGE});
  // The first call only measures: with a null buffer it returns the UTF-16 length, and
  // MB_ERR_INVALID_CHARS makes malformed UTF-8 fail here rather than be replaced.
  const int n = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), int(utf8.size()), nullptr, 0);
  if (n <= 0) return unexpected(last_error());
  std::wstring out(std::size_t(n), L'\0');
  MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), int(utf8.size()), out.data(), n);
  return out;
}

std::string narrow(const wchar_t* text, std::size_t size) {
  if (size == 0) return {};
  // Sized the same way as `wide`; a failed sizing call gives an empty string rather than a
  // negative length.
  const int n = WideCharToMultiByte(CP_UTF8, 0, text, int(size), nullptr, 0, nullptr, nullptr);
  std::string out(std::size_t(std::max(n, 0)), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text, int(size), out.data(), n, nullptr, nullptr);
  return out;
}

bool is_directory(const std::wstring& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool write_all(HANDLE h, const std::uint8_t* p, std::size_t n) {
  while (n > 0) {
    DWORD written = 0;
    // WriteFile takes a DWORD count, so each call writes at most 1 GiB and the loop advances by
    // what was actually written.
    const DWORD part = DWORD(std::min<std::size_t>(n, std::size_t(1) << 30));
    if (!WriteFile(h, p, part, &written, nullptr)) return false;
    p += written;
    n -= written;
  }
  return true;
}

}  // namespace

std::string error_text(OsError e) {
  wchar_t* text = nullptr;
  const DWORD n = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
      DWORD(e.code), 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  // A code with no system message still yields usable text, its number.
  if (n == 0 || !text) return "system error " + std::to_string(DWORD(e.code));
  std::string out = narrow(text, n);
  // FormatMessageW allocated the buffer itself, so it is returned with LocalFree once copied.
  LocalFree(text);
  // Trailing line breaks, spaces and the full stop are removed so the text can sit inside a longer
  // sentence.
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r' || out.back() == ' ' || out.back() == '.'))
    out.pop_back();
  return out;
}

Expected<Bytes, OsError> read_file(const std::string& path) {
  auto name = wide(path);
  if (!name) return unexpected(name.error());
  // Opening a directory as a file is refused as Windows refuses it everywhere: access denied.
  if (is_directory(name.value())) return unexpected(OsError{ERROR_ACCESS_DENIED});
  Handle f;
  // The sharing flags let other processes keep writing, renaming or deleting the file while it is
  // read.
  f.h = CreateFileW(name.value().c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (f.h == INVALID_HANDLE_VALUE) return unexpected(last_error());
  Bytes data;
  // The size is only a hint: a file that grows or shrinks meanwhile still reads whole.
  LARGE_INTEGER size{};
  // The size is reserved only when adding one byte cannot overflow size_t, e.g. a 64-bit size on a
  // 32-bit build.
  if (GetFileSizeEx(f.h, &size) && size.QuadPart > 0 && std::uint64_t(size.QuadPart) < SIZE_MAX / 2)
    data.reserve(std::size_t(size.QuadPart) + 1);  // room for the read that finds the end
  const std::size_t chunk = 1 << 16;
  for (;;) {
    if (data.capacity() == data.size()) data.reserve(data.size() + std::max(chunk, data.size() / 2));
    const std::size_t old = data.size();
    const DWORD room = DWORD(std::min<std::size_t>(data.capacity() - old, std::size_t(1) << 30));
    data.resize(old + room);
    DWORD got = 0;
    if (!ReadFile(f.h, data.data() + old, room, &got, nullptr)) {
      data.resize(old);
      return unexpected(last_error());
    }
    data.resize(old + got);
    // A successful read of zero bytes is the end of the file.
    if (got == 0) break;
  }
  return data;
}

Expected<Done, OsError> write_file_replacing(const std::string& path, std::span<const std::uint8_t> data) {
  auto target = wide(path);
  if (!target) return unexpected(target.error());
  // A directory fails here, before anything is created.
  if (is_directory(target.value())) return unexpected(OsError{ERROR_ACCESS_DENIED});

  std::wstring tmp;
  Handle f;
  // The temporary name carries the process id and an attempt number; CREATE_NEW fails with
  // ERROR_FILE_EXISTS on a taken name, so the next number is tried, up to 1002 attempts.
  for (unsigned attempt = 0; f.h == INVALID_HANDLE_VALUE; ++attempt) {
    auto name = wide(beside(path, ".tessar-" + std::to_string(GetCurrentProcessId()) + "-" +
                                      std::to_string(attempt) + ".tmp"));
    if (!name) return unexpected(name.error());
    tmp = std::move(name).value();
    f.h = CreateFileW(tmp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (f.h == INVALID_HANDLE_VALUE && (GetLastError() != ERROR_FILE_EXISTS || attempt > 1000))
      return unexpected(last_error());
  }
  bool ok = write_all(f.h, data.data(), data.size()) && FlushFileBuffers(f.h);
  // The error is taken before CloseHandle, which could overwrite it.
  DWORD err = GetLastError();
  CloseHandle(f.h);
  f.h = INVALID_HANDLE_VALUE;
  // MOVEFILE_WRITE_THROUGH returns only after the rename reaches the disk.
  if (ok && !MoveFileExW(tmp.c_str(), target.value().c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    ok = false;
    err = GetLastError();
  }
  if (!ok) {
    DeleteFileW(tmp.c_str());
    return unexpected(OsError{int(err)});
  }
  return Done{};
}

Expected<Done, OsError> write_stream(Stream stream, std::span<const std::uint8_t> data) {
  // The handle, not the C stream: a C stream in text mode would turn every "\n" into "\r\n".
  const HANDLE h = GetStdHandle(stream == Stream::Output ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE);
  if (h == INVALID_HANDLE_VALUE || h == nullptr) return unexpected(OsError{ERROR_INVALID_HANDLE});
  if (!write_all(h, data.data(), data.size())) return unexpected(last_error());
  return Done{};
}

std::vector<std::string> program_arguments(int argc, char** argv) {
  int n = 0;
  wchar_t** wide_argv = CommandLineToArgvW(GetCommandLineW(), &n);
  // If the wide command line cannot be split, the ANSI `argv` is used as it is.
  if (!wide_argv) return std::vector<std::string>(argv, argv + argc);
  std::vector<std::string> out;
  for (int i = 0; i < n; ++i) out.push_back(narrow(wide_argv[i], wcslen(wide_argv[i])));
  LocalFree(wide_argv);
  return out;
}

}  // namespace tessar::io
#endif
