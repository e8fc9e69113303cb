#include "backup/archive.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <fstream>
#include <functional>
#include <limits>
#include <thread>
#include <vector>

#include "backup/record_fields.h"
#include "platform/net.h"
#include "platform/os_error.h"

namespace tarvenix::backup {
namespace {

constexpr int kDeflateLevel = 6;
constexpr std::uint32_t kMaxListedManifest = 2'000'000;

// --- gzip ----------------------------------------------------------------------

// The payload is one gzip member, but deflate is the slow part of a backup,
// so the input is cut into chunks that several threads compress at once, the
// way pigz does: each chunk is a raw deflate run primed with the last 32 KiB
// of the chunk before it (so the ratio stays that of one stream) and ended by
// a sync flush (so the runs join on byte boundaries); the last one ends the
// stream. Header, joined runs and trailer make one valid member.
constexpr std::size_t kChunk = std::size_t{1} << 20;
constexpr std::size_t kWindow = 32768;
constexpr unsigned char kGzipHeader[10] = {0x1f, 0x8b, 8, 0, 0, 0, 0, 0, 0, 3};

struct CompressedChunk {
  std::string bytes;
  uLong crc = 0;
  std::string error;  // "write" or "finish" problem, with zlib's text
  bool finish_failed = false;
};

std::string zlib_text(const z_stream& stream, int code) {
  if (stream.msg != nullptr) return stream.msg;
  const char* text = zError(code);
  return text != nullptr ? text : "zlib error " + std::to_string(code);
}

// Compresses chunk `index` of `data` on a stream set up for raw deflate,
// through `scratch` (room for deflateBound of a whole chunk), which each
// thread reuses: fresh memory for every chunk costs a page fault per page.
void deflate_chunk(z_stream& stream, std::string_view data, std::size_t index, std::vector<unsigned char>& scratch,
                   CompressedChunk& out) {
  std::size_t begin = index * kChunk;
  std::size_t size = std::min(kChunk, data.size() - begin);
  bool last = begin + size == data.size();
  int rc = deflateReset(&stream);
  if (rc == Z_OK && begin > 0) {
    std::size_t primed = std::min(kWindow, begin);
    rc = deflateSetDictionary(&stream, reinterpret_cast<const Bytef*>(data.data() + begin - primed),
                              static_cast<uInt>(primed));
  }
  if (rc != Z_OK) {
    out.error = zlib_text(stream, rc);
    return;
  }
  out.crc = crc32(0L, reinterpret_cast<const Bytef*>(data.data() + begin), static_cast<uInt>(size));
  std::size_t room = deflateBound(&stream, static_cast<uLong>(size)) + 16;
  if (scratch.size() < room) scratch.resize(room);
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data() + begin));
  stream.avail_in = static_cast<uInt>(size);
  stream.next_out = scratch.data();
  stream.avail_out = static_cast<uInt>(room);
  // With deflateBound's room one call consumes everything.
  rc = deflate(&stream, last ? Z_FINISH : Z_SYNC_FLUSH);
  bool done = last ? rc == Z_STREAM_END : (rc == Z_OK && stream.avail_in == 0 && stream.avail_out > 0);
  if (!done) {
    out.error = zlib_text(stream, rc == Z_OK ? Z_BUF_ERROR : rc);
    out.finish_failed = last;
    return;
  }
  out.bytes.assign(reinterpret_cast<const char*>(scratch.data()), room - stream.avail_out);
}

void put_le32(std::string& out, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) out += static_cast<char>((value >> (8 * i)) & 0xff);
}

// Appends `data` as one gzip member to `out`.
Status append_gzip(std::string& out, std::string_view data) {
  std::size_t chunks = std::max<std::size_t>(1, (data.size() + kChunk - 1) / kChunk);
  std::vector<CompressedChunk> parts(chunks);
  std::atomic<std::size_t> next{0};
  auto work = [&] {
    z_stream stream{};
    if (deflateInit2(&stream, kDeflateLevel, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
      // Leave the chunks it would have taken to the others; report if none could start.
      return;
    }
    std::vector<unsigned char> scratch;
    for (std::size_t i; (i = next.fetch_add(1)) < chunks;) {
      try {
        deflate_chunk(stream, data, i, scratch, parts[i]);
      } catch (const std::bad_alloc&) {
        parts[i].error = "out of memory";
      }
    }
    deflateEnd(&stream);
  };
  std::size_t threads = std::min<std::size_t>(chunks, std::clamp(std::thread::hardware_concurrency(), 1u, 8u));
  std::vector<std::thread> helpers;
  for (std::size_t t = 1; t < threads; ++t) {
    try {
      helpers.emplace_back(work);
    } catch (const std::system_error&) {
      break;  // fewer helpers; this thread still does the rest
    }
  }
  work();
  for (auto& helper : helpers) helper.join();
  if (next.load() < chunks) return Failure{"Compression write error: cannot start the compressor"};

  std::size_t total = sizeof kGzipHeader + 8;
  for (const auto& part : parts) {
    if (!part.error.empty()) {
      return Failure{(part.finish_failed ? "Compression finish error: " : "Compression write error: ") + part.error};
    }
    total += part.bytes.size();
  }
  out.reserve(out.size() + total);
  out.append(reinterpret_cast<const char*>(kGzipHeader), sizeof kGzipHeader);
  uLong crc = crc32(0L, Z_NULL, 0);
  for (std::size_t i = 0; i < chunks; ++i) {
    out += parts[i].bytes;
    std::size_t size = std::min(kChunk, data.size() - i * kChunk);
    crc = crc32_combine(crc, parts[i].crc, static_cast<z_off_t>(size));
  }
  put_le32(out, static_cast<std::uint32_t>(crc));
  put_le32(out, static_cast<std::uint32_t>(data.size() & 0xffffffffu));
  return {};
}

// The most a payload may inflate to when its manifest records no size.
constexpr std::uint64_t kMaxUnrecordedSize = std::uint64_t{2} << 30;

// Hands out the payload piece by piece: an empty piece at its end, or the
// whole failure text.
using PayloadSource = std::function<Result<std::string_view>()>;

struct Inflated {
  std::string bytes;
  std::string digest;  // sha256_hex of the bytes
};

// The first gzip member of the payload, decompressed, with its digest taken
// as the bytes come; what follows the member is ignored. Inflating stops as
// soon as the output passes `limit`: a small crafted payload can stand for
// far more bytes than any shop database (deflate shrinks by up to 1032 to 1).
// `hint` is the payload's size when known, for reserving the output once.
Result<Inflated> inflate_payload(const PayloadSource& next, std::uint64_t limit, std::uint64_t recorded,
                                 std::uint64_t hint) {
  constexpr std::string_view kCorrupted = "Backup decompression failed (file corrupted): ";
  z_stream stream{};
  if (int rc = inflateInit2(&stream, 15 + 16); rc != Z_OK) return Failure{std::string(kCorrupted) + zlib_text(stream, rc)};
  struct End {
    z_stream& stream;
    ~End() { inflateEnd(&stream); }
  } end{stream};
  auto too_large = [&] {
    return Failure{std::string(kCorrupted) + (recorded > 0 ? "the payload is larger than the " +
                                                                 std::to_string(recorded) + " bytes recorded"
                                                           : "the payload is larger than 2 GiB")};
  };
  // One byte past the limit tells a payload that is too large.
  const std::uint64_t most = limit + 1;
  Inflated out;
  platform::Sha256Stream digest;
  try {
    // The spare room lets the stream's trailer be read without growing once more.
    if (recorded > 0 && recorded / 1032 <= hint) out.bytes.reserve(static_cast<std::size_t>(std::min(recorded + 65536, most)));
    constexpr std::size_t kStep = std::size_t{1} << 30;  // avail_in and avail_out are 32 bits
    bool input_ended = false;
    int rc = Z_OK;
    while (rc != Z_STREAM_END) {
      if (stream.avail_in == 0 && !input_ended) {
        auto piece = next();
        if (!piece.ok()) return Failure{piece.error()};
        input_ended = piece.value().empty();
        stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(piece.value().data()));
        stream.avail_in = static_cast<uInt>(piece.value().size());
      }
      if (out.bytes.size() >= most) return too_large();
      if (out.bytes.capacity() - out.bytes.size() < 65536) {
        // Doubling, but straight to the limit when the next doubling would
        // pass it: growing by one last small step copies the whole buffer.
        std::uint64_t next = std::max<std::uint64_t>(out.bytes.capacity() * 2, 1 << 20);
        if (next * 2 > most) next = most;
        out.bytes.reserve(static_cast<std::size_t>(next));
      }
      std::size_t old = out.bytes.size();
      std::size_t room = std::min(out.bytes.capacity() - old, kStep);
      out.bytes.resize(old + room);
      stream.next_out = reinterpret_cast<Bytef*>(out.bytes.data() + old);
      stream.avail_out = static_cast<uInt>(room);
      rc = inflate(&stream, Z_NO_FLUSH);
      out.bytes.resize(old + room - stream.avail_out);
      digest.update(std::string_view(out.bytes).substr(old));
      if (rc == Z_STREAM_END) break;
      if (rc == Z_BUF_ERROR && stream.avail_in == 0 && input_ended) {
        return Failure{std::string(kCorrupted) + "unexpected end of file"};
      }
      if (rc != Z_OK && rc != Z_BUF_ERROR) return Failure{std::string(kCorrupted) + zlib_text(stream, rc)};
    }
  } catch (const std::bad_alloc&) {
    return Failure{std::string(kCorrupted) + "not enough memory to decompress the payload"};
  }
  if (out.bytes.size() > limit) return too_large();
  out.digest = digest.finish_hex();
  return out;
}

std::uint32_t read_le32(const char* at) {
  std::uint32_t value = 0;
  for (int i = 3; i >= 0; --i) value = (value << 8) | static_cast<unsigned char>(at[i]);
  return value;
}

bool is_lower_hex_digest(const std::string& text) {
  return text.size() == 64 &&
         std::all_of(text.begin(), text.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

// ASCII white space at both ends removed and capitals made small.
std::string normalised_digest(std::string_view text) {
  auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; };
  while (!text.empty() && space(text.front())) text.remove_prefix(1);
  while (!text.empty() && space(text.back())) text.remove_suffix(1);
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  }
  return out;
}

}  // namespace

Json to_json(const BackupManifest& m) {
  Json out = Json::object();
  out["format_version"] = m.format_version;
  out["app_version"] = m.app_version;
  out["created_at"] = m.created_at;
  out["local_date"] = m.local_date;
  out["backup_type"] = m.backup_type;
  out["business_name"] = m.business_name;
  out["device_id"] = m.device_id;
  out["device_name"] = m.device_name;
  out["users_count"] = m.users_count;
  out["invoices_count"] = m.invoices_count;
  out["products_count"] = m.products_count;
  out["customers_count"] = m.customers_count;
  out["sha256_db"] = m.sha256_db;
  out["raw_db_bytes"] = m.raw_db_bytes;
  return out;
}

Result<BackupManifest> parse_manifest(std::string_view text) {
  auto record = parse_record(text, {"format_version", "app_version", "created_at", "local_date", "backup_type",
                                    "business_name", "device_id", "device_name", "users_count", "invoices_count",
                                    "products_count", "customers_count", "sha256_db", "raw_db_bytes"});
  if (!record.ok()) return Failure{record.error()};
  RecordFields fields(record.value());
  BackupManifest m;
  m.format_version = static_cast<std::uint32_t>(
      fields.unsigned_number("format_version", std::numeric_limits<std::uint32_t>::max(), "u32"));
  m.app_version = fields.text("app_version");
  m.created_at = fields.text("created_at");
  m.local_date = fields.text("local_date");
  m.backup_type = fields.text("backup_type");
  m.business_name = fields.text("business_name");
  m.device_id = fields.text("device_id");
  m.device_name = fields.text("device_name");
  m.users_count = fields.signed_number("users_count");
  m.invoices_count = fields.signed_number("invoices_count");
  m.products_count = fields.signed_number("products_count");
  m.customers_count = fields.signed_number("customers_count");
  m.sha256_db = fields.text("sha256_db");
  m.raw_db_bytes = fields.unsigned_number("raw_db_bytes", std::numeric_limits<std::uint64_t>::max(), "u64");
  if (!fields.ok()) return Failure{fields.error()};
  return m;
}

Result<std::string> gzip_member(std::string_view database) {
  std::string payload;
  if (auto done = append_gzip(payload, database); !done.ok()) return Failure{done.error()};
  return payload;
}

std::string archive_bytes(const BackupManifest& manifest, std::string_view payload) {
  std::string text = dump_compact(to_json(manifest));
  std::string archive;
  archive.reserve(kArchiveHeaderSize + text.size() + payload.size());
  archive.append(kArchiveMagic);
  put_le32(archive, static_cast<std::uint32_t>(text.size()));
  archive += text;
  archive += payload;
  return archive;
}

Result<std::string> compress_backup(const BackupManifest& manifest, std::string_view database) {
  auto payload = gzip_member(database);
  if (!payload.ok()) return Failure{payload.error()};
  return archive_bytes(manifest, payload.value());
}

namespace {

// The checks from the manifest on: its text, then the payload of
// `payload_size` bytes from `source`.
Result<BackupArchive> read_payload(std::string_view manifest_text, const PayloadSource& source,
                                   std::uint64_t payload_size) {
  auto manifest = parse_manifest(manifest_text);
  if (!manifest.ok()) return Failure{"Invalid backup manifest JSON: " + manifest.error()};
  BackupManifest& m = manifest.value();
  auto database = inflate_payload(source, m.raw_db_bytes != 0 ? m.raw_db_bytes : kMaxUnrecordedSize, m.raw_db_bytes,
                                  payload_size);
  if (!database.ok()) return Failure{database.error()};
  if (m.format_version != 1) return Failure{"Unsupported backup format version."};
  std::string recorded = normalised_digest(m.sha256_db);
  if (!is_lower_hex_digest(recorded)) return Failure{"Backup archive is missing a valid SHA-256 integrity checksum."};
  if (recorded != database.value().digest) {
    return Failure{"Backup checksum verification failed — the file may be incomplete or corrupted."};
  }
  if (m.raw_db_bytes != 0 && m.raw_db_bytes != database.value().bytes.size()) {
    return Failure{"Backup payload size mismatch — the archive may be truncated."};
  }
  return BackupArchive{std::move(m), std::move(database.value().bytes)};
}

bool valid_header(std::string_view header) {
  return header.size() >= kArchiveHeaderSize && header.substr(0, kArchiveMagic.size()) == kArchiveMagic;
}

constexpr const char* kTruncated = "Backup archive payload is missing or truncated";

}  // namespace

Result<BackupArchive> parse_backup_archive(std::string_view bytes) {
  if (!valid_header(bytes)) return Failure{"Not a valid Tarvenix (.qzbackup) file"};
  std::uint64_t length = read_le32(bytes.data() + kArchiveMagic.size());
  if (kArchiveHeaderSize + length >= bytes.size()) return Failure{kTruncated};
  std::string_view payload = bytes.substr(kArchiveHeaderSize + length);
  const std::uint64_t payload_size = payload.size();
  PayloadSource source = [&payload]() -> Result<std::string_view> {
    std::string_view piece = payload.substr(0, std::min<std::size_t>(payload.size(), std::size_t{1} << 30));
    payload.remove_prefix(piece.size());
    return piece;
  };
  return read_payload(bytes.substr(kArchiveHeaderSize, length), source, payload_size);
}

// The file is read piece by piece: only the decompressed database is held
// whole, never the compressed file beside it.
Result<BackupArchive> read_backup_archive(const std::filesystem::path& path) {
  auto cannot_read = [&path](int error) { return Failure{"Cannot read " + path.string() + ": " + platform::os_error_text(error)}; };
  platform::Fd file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!file.valid()) return cannot_read(errno);
  struct stat info {};
  if (::fstat(file.get(), &info) != 0) return cannot_read(errno);
  if (S_ISDIR(info.st_mode)) return cannot_read(EISDIR);
  // Reads up to `size` bytes into `out`; the system's error number, or 0.
  auto read_some = [&file](char* out, std::size_t size, std::size_t& got) {
    got = 0;
    while (got < size) {
      ssize_t n = ::read(file.get(), out + got, size - got);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return errno;
      if (n == 0) break;
      got += static_cast<std::size_t>(n);
    }
    return 0;
  };
  char header[kArchiveHeaderSize];
  std::size_t got = 0;
  if (int error = read_some(header, sizeof header, got)) return cannot_read(error);
  if (!valid_header(std::string_view(header, got))) return Failure{"Not a valid Tarvenix (.qzbackup) file"};
  const std::uint64_t file_size = static_cast<std::uint64_t>(info.st_size);
  std::uint64_t length = read_le32(header + kArchiveMagic.size());
  if (kArchiveHeaderSize + length >= file_size) return Failure{kTruncated};
  std::string manifest_text(static_cast<std::size_t>(length), '\0');
  if (int error = read_some(manifest_text.data(), manifest_text.size(), got)) return cannot_read(error);
  if (got < manifest_text.size()) return Failure{kTruncated};

  std::vector<char> buffer(std::size_t{1} << 20);
  PayloadSource source = [&]() -> Result<std::string_view> {
    std::size_t n = 0;
    if (int error = read_some(buffer.data(), buffer.size(), n)) return cannot_read(error);
    return std::string_view(buffer.data(), n);
  };
  return read_payload(manifest_text, source, file_size - kArchiveHeaderSize - length);
}

std::optional<BackupManifest> read_archive_manifest(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  char header[kArchiveHeaderSize];
  if (!in.read(header, sizeof header)) return std::nullopt;
  if (std::string_view(header, kArchiveMagic.size()) != kArchiveMagic) return std::nullopt;
  std::uint32_t length = read_le32(header + kArchiveMagic.size());
  if (length < 1 || length > kMaxListedManifest) return std::nullopt;
  std::string text(length, '\0');
  if (!in.read(text.data(), length)) return std::nullopt;
  auto manifest = parse_manifest(text);
  if (!manifest.ok()) return std::nullopt;
  return std::move(manifest).value();
}

}  // namespace tarvenix::backup
