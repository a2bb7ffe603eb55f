#include "evtc/container.hpp"

#include <zlib.h>
#ifdef TESSAR_HAVE_LIBDEFLATE
#include <libdeflate.h>
#endif

#include <algorithm>
#include <cstring>
#include <new>
#include <optional>
#include <string>

namespace tessar::evtc {

namespace {

constexpr std::size_t kInputWindow = 32 * 1024;
// Output is exposed to the decompressor in slices, so memory is zero-filled only just before
// it is written, never for a whole (possibly overstated) size hint.
constexpr std::size_t kOutputSlice = 256 * 1024;
// Raw deflate cannot expand data by more than about 1032:1; a size hint above that is a lie.
constexpr std::uint64_t kMaxDeflateRatio = 1032;
// Without a header to tell the size, a typical log inflates to a few times its compressed size.
constexpr std::uint64_t kBareDeflateGuess = 4;

constexpr std::uint32_t kLocalHeaderSignature = 0x04034B50;
constexpr std::size_t kLocalHeaderSize = 30;
constexpr std::uint16_t kDataDescriptorFlag = 1u << 3;

LogError corrupt_stream() { return LogError::container("corrupt deflate stream"); }

// What a zip entry's header says it inflates to, when that can be true.
std::uint64_t plausible_size(std::uint64_t declared, std::size_t compressed) {
  return declared <= kMaxDeflateRatio * compressed ? declared : 0;
}

struct Inflater {
  z_stream s{};
  bool open = false;
  ~Inflater() {
    if (open) inflateEnd(&s);
  }
};

// Inflates a raw deflate stream. An input that ends before the final block is not an error: what
// was decoded is the result, and the log reader reports whatever is missing. Bytes after the
// stream's end are ignored. The output never grows past `max_size`: a stream that would produce
// more (a deflate bomb expands about 1000:1) ends in a TooLarge error first.
Expected<Bytes, LogError> inflate_raw(std::span<const std::uint8_t> in, std::uint64_t size_hint,
                                      std::uint64_t max_size) {
  Inflater z;
  const int init = inflateInit2(&z.s, -15);
  if (init == Z_MEM_ERROR) throw std::bad_alloc();  // the same failure as any allocation below
  if (init != Z_OK) return unexpected(corrupt_stream());
  z.open = true;

  Bytes out;
  out.reserve(std::size_t(std::min({size_hint, kMaxDeflateRatio * in.size(), max_size})));
  // When the buffer is full, inflate into this instead: a stream whose size matched the hint
  // usually has only its end marker left, and growing for that would double the peak memory.
  std::uint8_t spill[16 * 1024];
  std::size_t consumed = 0;
  for (;;) {
    if (z.s.avail_in == 0 && consumed < in.size()) {
      const std::size_t n = std::min(kInputWindow, in.size() - consumed);
      z.s.next_in = const_cast<Bytef*>(in.data() + consumed);
      z.s.avail_in = uInt(n);
      consumed += n;
    }
    const std::size_t before = out.size();
    const bool to_spill = out.capacity() == before;
    std::size_t offered;
    if (to_spill) {
      offered = sizeof spill;
      z.s.next_out = spill;
    } else {
      offered = std::min(kOutputSlice, out.capacity() - before);
      out.resize(before + offered);
      z.s.next_out = out.data() + before;
    }
    z.s.avail_out = uInt(offered);

    const int rc = inflate(&z.s, Z_NO_FLUSH);
    const std::size_t produced = offered - z.s.avail_out;
    if (to_spill) {
      if (produced > 0) {
        if (produced > max_size - before) return unexpected(LogError::too_large(before + produced, max_size));
        out.reserve(std::size_t(std::min<std::uint64_t>(std::max(before * 2, before + kOutputSlice), max_size)));
        out.insert(out.end(), spill, spill + produced);
      }
    } else {
      out.resize(before + produced);
    }

    if (rc == Z_STREAM_END) break;
    if (rc == Z_MEM_ERROR) throw std::bad_alloc();
    if (rc != Z_OK && rc != Z_BUF_ERROR) return unexpected(corrupt_stream());
    // All input handed over and room left unused: nothing more can come out.
    if (z.s.avail_in == 0 && consumed == in.size() && z.s.avail_out > 0) break;
  }
  return out;
}

#ifdef TESSAR_HAVE_LIBDEFLATE
// One-shot inflation into a buffer of the expected (plausible and affordable) size. Only a stream
// that decodes completely within that size is taken; anything else (a wrong size hint, a
// truncated or corrupt stream) gives nothing and is left to zlib, which defines the result for those.
std::optional<Bytes> inflate_whole(std::span<const std::uint8_t> in, std::uint64_t expected_size) {
  if (expected_size == 0) return std::nullopt;
  struct Decompressor {
    libdeflate_decompressor* d = libdeflate_alloc_decompressor();
    ~Decompressor() {
      if (d) libdeflate_free_decompressor(d);
    }
  } dec;
  if (!dec.d) throw std::bad_alloc();
  Bytes out;
  out.resize(std::size_t(expected_size));
  std::size_t produced = 0;
  if (libdeflate_deflate_decompress_ex(dec.d, in.data(), in.size(), out.data(), out.size(), nullptr, &produced) !=
      LIBDEFLATE_SUCCESS) {
    return std::nullopt;
  }
  out.resize(produced);
  return out;
}
#endif

Expected<Bytes, LogError> inflate_entry(std::span<const std::uint8_t> in, std::uint64_t declared_size,
                                        std::uint64_t max_size) {
  const std::uint64_t size = plausible_size(declared_size, in.size());
  if (size > max_size) return unexpected(LogError::too_large(size, max_size));
#ifdef TESSAR_HAVE_LIBDEFLATE
  if (auto whole = inflate_whole(in, size)) return std::move(*whole);
#endif
  return inflate_raw(in, declared_size, max_size);
}

Expected<Bytes, LogError> copied(std::span<const std::uint8_t> image, std::uint64_t max_size) {
  if (image.size() > max_size) return unexpected(LogError::too_large(image.size(), max_size));
  return Bytes(image.begin(), image.end());
}

}  // namespace

Expected<Bytes, LogError> decode_container(std::span<const std::uint8_t> input, std::uint64_t max_size) {
  const std::size_t len = input.size();
  const std::uint8_t* p = input.data();

  if (len >= 4 && std::memcmp(p, "EVTC", 4) == 0) return copied(input, max_size);

  if (len >= 2 && p[0] == 'P' && p[1] == 'K') {
    // Only the first local header is read; the central directory and later entries are not needed.
    if (len < kLocalHeaderSize || read_u32(p) != kLocalHeaderSignature) {
      return unexpected(LogError::container("bad zip"));
    }
    const std::uint16_t flags = read_u16(p + 6);
    const std::uint16_t method = read_u16(p + 8);
    const std::uint64_t compressed_size = read_u32(p + 18);
    const std::uint64_t uncompressed_size = read_u32(p + 22);
    const std::uint64_t data_at = kLocalHeaderSize + std::uint64_t(read_u16(p + 26)) + read_u16(p + 28);
    if (data_at > len) return unexpected(LogError::container("zip local header exceeds buffer"));
    // A writer that cannot seek back (flag bit 3) leaves the sizes 0 and puts them in a
    // descriptor after the data. A deflate stream ends by itself, so such an entry is inflated
    // from its start, and whatever follows the stream is ignored as usual.
    if ((flags & kDataDescriptorFlag) != 0 && compressed_size == 0 && method == 8) {
      const auto rest = input.subspan(std::size_t(data_at));
      return inflate_raw(rest, kBareDeflateGuess * rest.size(), max_size);
    }
    if (data_at + compressed_size > len) return unexpected(LogError::container("zip entry data exceeds buffer"));
    const auto entry = input.subspan(std::size_t(data_at), std::size_t(compressed_size));
    if (method == 0) return copied(entry, max_size);
    if (method == 8) return inflate_entry(entry, uncompressed_size, max_size);
    return unexpected(LogError::container("unsupported zip method " + std::to_string(method)));
  }

  return inflate_raw(input, kBareDeflateGuess * len, max_size);
}

}  // namespace tessar::evtc
