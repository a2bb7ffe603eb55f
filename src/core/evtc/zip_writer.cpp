// Writing the one-entry .zevtc archive that anonymisation produces.
#include <zlib.h>

#include <algorithm>
#include <limits>
#include <new>

#include "evtc/anonymize.hpp"
#include "evtc/log.hpp"

namespace tessar::evtc {

namespace {

constexpr std::uint64_t kZip32Limit = std::uint64_t(1) << 32;  // sizes and offsets are 32-bit
constexpr std::size_t kCentralHeaderSize = 46;
constexpr std::uint16_t kVersion = 20;
constexpr std::uint16_t kDeflate = 8;
// zlib's calls take 32-bit lengths, so larger buffers go through in pieces.
constexpr std::size_t kZlibChunk = std::numeric_limits<uInt>::max();

bool valid_utf8(const std::string& s) {
  const std::string decoded = decode_utf8_lossy(std::span<const std::uint8_t>(
      reinterpret_cast<const std::uint8_t*>(s.data()), s.size()));
  return decoded == s;
}

struct Deflater {
  z_stream s{};
  bool open = false;
  ~Deflater() {
    if (open) deflateEnd(&s);
  }
};

// Appends the raw deflate stream of `raw` to `out`; false only if zlib reports a broken state.
bool deflate_raw(z_stream& z, std::span<const std::uint8_t> raw, std::uint64_t bound, Bytes& out) {
  const std::size_t start = out.size();
  out.resize(start + std::size_t(bound));
  std::size_t in_at = 0, out_at = start;
  for (;;) {
    const std::size_t give = std::min(kZlibChunk, raw.size() - in_at);
    z.next_in = const_cast<Bytef*>(raw.data() + in_at);
    z.avail_in = uInt(give);
    if (out.size() == out_at) out.resize(out.size() + (out.size() - start) / 2 + 4096);
    const std::size_t room = std::min(kZlibChunk, out.size() - out_at);
    z.next_out = out.data() + out_at;
    z.avail_out = uInt(room);
    const bool last = in_at + give == raw.size();
    const int rc = deflate(&z, last ? Z_FINISH : Z_NO_FLUSH);
    in_at += give - z.avail_in;
    out_at += room - z.avail_out;
    if (rc == Z_STREAM_END) break;
    if (rc != Z_OK && rc != Z_BUF_ERROR) return false;
  }
  out.resize(out_at);
  return true;
}

LogError too_large(const std::string& what, std::uint64_t size) {
  return LogError::container(what + " of " + std::to_string(size) + " bytes is too large for a zip archive");
}

}  // namespace

std::string zip_entry_name(const std::string& out_path) {
  std::string path = out_path;
  while (!path.empty() && path.back() == '/') path.pop_back();
  const auto slash = path.find_last_of('/');
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  if (name.empty() || name == "." || name == "..") return "log.evtc";
  // The final extension goes; a name whose only dot leads it (".zevtc") is all stem.
  const auto dot = name.find_last_of('.');
  const std::string stem = dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
  if (!valid_utf8(stem)) return "log.evtc";
  return stem + ".evtc";
}

Expected<Bytes, LogError> write_single_entry_zip(const std::string& entry_name, std::span<const std::uint8_t> raw) {
  // Without zip64 a larger size would be written truncated, giving an archive no reader accepts.
  if (entry_name.size() > 0xFFFF) return unexpected(too_large("entry name", entry_name.size()));
  if (raw.size() >= kZip32Limit) return unexpected(too_large("log image", raw.size()));
  const auto n = std::uint16_t(entry_name.size());
  const std::uint32_t crc = std::uint32_t(crc32_z(crc32_z(0, nullptr, 0), raw.data(), raw.size()));

  Deflater z;
  const int init = deflateInit2(&z.s, 9, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
  if (init != Z_OK) throw std::bad_alloc();  // with these fixed parameters only memory can fail
  z.open = true;
  // One reservation: the bound on the compressed data, both copies of the name, and the headers.
  const std::uint64_t bound = deflateBound(&z.s, uLong(raw.size()));
  Bytes out;
  out.reserve(std::size_t(bound) + 2 * entry_name.size() + 128);

  append_u32(out, 0x04034B50);
  append_u16(out, kVersion);
  append_u16(out, 0);  // flags
  append_u16(out, kDeflate);
  append_u16(out, 0);  // time
  append_u16(out, 0);  // date
  append_u32(out, crc);
  append_u32(out, 0);  // compressed size, filled in below
  append_u32(out, std::uint32_t(raw.size()));
  append_u16(out, n);
  append_u16(out, 0);  // extra length
  out.insert(out.end(), entry_name.begin(), entry_name.end());
  const std::size_t data_at = out.size();
  if (!deflate_raw(z.s, raw, bound, out)) return unexpected(LogError::container("deflate failed"));
  const std::uint64_t compressed = out.size() - data_at;
  if (compressed >= kZip32Limit) return unexpected(too_large("compressed data", compressed));
  write_u32(out.data() + 18, std::uint32_t(compressed));

  const std::uint64_t directory_at = out.size();
  if (directory_at >= kZip32Limit) return unexpected(too_large("archive", directory_at));
  append_u32(out, 0x02014B50);
  append_u16(out, kVersion);  // made by
  append_u16(out, kVersion);  // needed
  append_u16(out, 0);         // flags
  append_u16(out, kDeflate);
  append_u16(out, 0);  // time
  append_u16(out, 0);  // date
  append_u32(out, crc);
  append_u32(out, std::uint32_t(compressed));
  append_u32(out, std::uint32_t(raw.size()));
  append_u16(out, n);
  append_u16(out, 0);  // extra length
  append_u16(out, 0);  // comment length
  append_u16(out, 0);  // disk number
  append_u16(out, 0);  // internal attributes
  append_u32(out, 0);  // external attributes
  append_u32(out, 0);  // offset of the local header
  out.insert(out.end(), entry_name.begin(), entry_name.end());

  append_u32(out, 0x06054B50);
  append_u16(out, 0);  // this disk
  append_u16(out, 0);  // disk of the central directory
  append_u16(out, 1);  // entries on this disk
  append_u16(out, 1);  // entries in total
  append_u32(out, std::uint32_t(kCentralHeaderSize + n));
  append_u32(out, std::uint32_t(directory_at));
  append_u16(out, 0);  // comment length
  return out;
}

}  // namespace tessar::evtc
