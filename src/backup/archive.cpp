#include "backup/archive.h"

#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <limits>
#include <thread>
#include <vector>

#include "backup/record_fields.h"
#include "platform/files.h"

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

// The first gzip member of `data`, decompressed; what follows it is ignored.
Result<std::string> gunzip(std::string_view data, std::size_t expected_size) {
  z_stream stream{};
  if (int rc = inflateInit2(&stream, 15 + 16); rc != Z_OK) return Failure{zlib_text(stream, rc)};
  std::string out;
  // Deflate cannot shrink data more than about 1032 to 1, so a larger claim
  // of the manifest is not reserved for. The spare room lets the stream's
  // trailer be read without growing the buffer once more.
  if (expected_size > 0 && expected_size / 1032 <= data.size()) out.reserve(expected_size + 65536);
  std::size_t offset = 0;
  constexpr std::size_t kStep = std::size_t{1} << 30;  // avail_in is 32 bits
  int rc = Z_OK;
  while (rc != Z_STREAM_END) {
    if (stream.avail_in == 0 && offset < data.size()) {
      std::size_t step = std::min(kStep, data.size() - offset);
      stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data() + offset));
      stream.avail_in = static_cast<uInt>(step);
      offset += step;
    }
    if (out.capacity() - out.size() < 65536) out.reserve(std::max<std::size_t>(out.capacity() * 2, 1 << 20));
    std::size_t old = out.size();
    std::size_t room = std::min(out.capacity() - old, kStep);
    out.resize(old + room);
    stream.next_out = reinterpret_cast<Bytef*>(out.data() + old);
    stream.avail_out = static_cast<uInt>(room);
    rc = inflate(&stream, Z_NO_FLUSH);
    out.resize(old + room - stream.avail_out);
    if (rc == Z_STREAM_END) break;
    if (rc == Z_BUF_ERROR && stream.avail_in == 0 && offset == data.size()) {
      inflateEnd(&stream);
      return Failure{"unexpected end of file"};
    }
    if (rc != Z_OK && rc != Z_BUF_ERROR) {
      std::string error = zlib_text(stream, rc);
      inflateEnd(&stream);
      return Failure{error};
    }
  }
  inflateEnd(&stream);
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

Result<BackupArchive> parse_backup_archive(std::string_view bytes) {
  if (bytes.size() < kArchiveHeaderSize || bytes.substr(0, kArchiveMagic.size()) != kArchiveMagic) {
    return Failure{"Not a valid Tarvenix (.qzbackup) file"};
  }
  std::uint64_t length = read_le32(bytes.data() + kArchiveMagic.size());
  if (kArchiveHeaderSize + length >= bytes.size()) return Failure{"Backup archive payload is missing or truncated"};
  auto manifest = parse_manifest(bytes.substr(kArchiveHeaderSize, length));
  if (!manifest.ok()) return Failure{"Invalid backup manifest JSON: " + manifest.error()};
  BackupManifest& m = manifest.value();
  auto database = gunzip(bytes.substr(kArchiveHeaderSize + length), m.raw_db_bytes);
  if (!database.ok()) return Failure{"Backup decompression failed (file corrupted): " + database.error()};
  std::string digest = sha256_hex(database.value());
  if (m.format_version != 1) return Failure{"Unsupported backup format version."};
  std::string recorded = normalised_digest(m.sha256_db);
  if (!is_lower_hex_digest(recorded)) return Failure{"Backup archive is missing a valid SHA-256 integrity checksum."};
  if (recorded != digest) {
    return Failure{"Backup checksum verification failed — the file may be incomplete or corrupted."};
  }
  if (m.raw_db_bytes != 0 && m.raw_db_bytes != database.value().size()) {
    return Failure{"Backup payload size mismatch — the archive may be truncated."};
  }
  return BackupArchive{std::move(m), std::move(database).value()};
}

Result<BackupArchive> read_backup_archive(const std::filesystem::path& path) {
  std::string bytes;
  if (auto error = platform::read_file(path, bytes)) return Failure{"Cannot read " + path.string() + ": " + *error};
  return parse_backup_archive(bytes);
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
