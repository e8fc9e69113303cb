#include "backup/archive.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <cerrno>
#include <fstream>
#include <functional>
#include <limits>
#include <memory>
#include <thread>
#include <vector>

#include "backup/record_fields.h"
#include "platform/net.h"
#include "platform/os_error.h"
#include "platform/work_file.h"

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

// Takes the inflated bytes piece by piece; a failure stops inflating.
using PayloadSink = std::function<Status(std::string_view)>;

// What was inflated: how many bytes, and their digest (sha256_hex).
struct Inflated {
  std::uint64_t size = 0;
  std::string digest;
};

constexpr std::string_view kCorrupted = "Backup decompression failed (file corrupted): ";

// The first gzip member of the payload, decompressed into `sink` through a
// buffer of its own, so memory stays the same whatever the payload inflates
// to, with its digest taken as the bytes come; what follows the member is
// ignored. Inflating stops as soon as the output passes `limit` (a small
// crafted payload can stand for far more bytes than any shop database:
// deflate shrinks by up to 1032 to 1), with the failure `too_large` gives.
Result<Inflated> inflate_payload(const PayloadSource& next, std::uint64_t limit, const std::function<Failure()>& too_large,
                                 const PayloadSink& sink) {
  z_stream stream{};
  if (int rc = inflateInit2(&stream, 15 + 16); rc != Z_OK) return Failure{std::string(kCorrupted) + zlib_text(stream, rc)};
  struct End {
    z_stream& stream;
    ~End() { inflateEnd(&stream); }
  } end{stream};
  Inflated out;
  platform::Sha256Stream digest;
  try {
    std::vector<char> buffer(std::size_t{1} << 20);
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
      stream.next_out = reinterpret_cast<Bytef*>(buffer.data());
      stream.avail_out = static_cast<uInt>(buffer.size());
      rc = inflate(&stream, Z_NO_FLUSH);
      const std::string_view produced(buffer.data(), buffer.size() - stream.avail_out);
      out.size += produced.size();
      if (out.size > limit) return too_large();
      digest.update(produced);
      if (!produced.empty()) {
        if (auto taken = sink(produced); !taken.ok()) return Failure{taken.error()};
      }
      if (rc == Z_STREAM_END) break;
      if (rc == Z_BUF_ERROR && stream.avail_in == 0 && input_ended) {
        return Failure{std::string(kCorrupted) + "unexpected end of file"};
      }
      if (rc != Z_OK && rc != Z_BUF_ERROR) return Failure{std::string(kCorrupted) + zlib_text(stream, rc)};
    }
  } catch (const std::bad_alloc&) {
    return Failure{std::string(kCorrupted) + "not enough memory to decompress the payload"};
  }
  out.digest = digest.finish_hex();
  return out;
}

// The refusal of a payload larger than its manifest says (or, recording no
// size, than 2 GiB).
Failure larger_than_recorded(std::uint64_t recorded) {
  return Failure{std::string(kCorrupted) + (recorded > 0 ? "the payload is larger than the " +
                                                               std::to_string(recorded) + " bytes recorded"
                                                         : "the payload is larger than 2 GiB")};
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

constexpr const char* kTruncated = "Backup archive payload is missing or truncated";

bool valid_header(std::string_view header) {
  return header.size() >= kArchiveHeaderSize && header.substr(0, kArchiveMagic.size()) == kArchiveMagic;
}

// The manifest's length against the file's: at least one payload byte must
// follow, and the manifest must fit the listing's cap before it is read at
// all, or a length field of 300 MB would be allocated and parsed.
std::optional<Failure> check_manifest_length(std::uint64_t length, std::uint64_t file_size) {
  if (kArchiveHeaderSize + length >= file_size) return Failure{kTruncated};
  if (length > kMaxListedManifest) return Failure{"Invalid backup manifest JSON: the manifest is larger than 2,000,000 bytes"};
  return std::nullopt;
}

Result<BackupManifest> manifest_from(std::string_view text) {
  auto manifest = parse_manifest(text);
  if (!manifest.ok()) return Failure{"Invalid backup manifest JSON: " + manifest.error()};
  return std::move(manifest).value();
}

// The checks after the payload was inflated, in their order.
Status check_inflated(const BackupManifest& m, const Inflated& inflated) {
  if (m.format_version != 1) return Failure{"Unsupported backup format version."};
  std::string recorded = normalised_digest(m.sha256_db);
  if (!is_lower_hex_digest(recorded)) return Failure{"Backup archive is missing a valid SHA-256 integrity checksum."};
  if (recorded != inflated.digest) {
    return Failure{"Backup checksum verification failed — the file may be incomplete or corrupted."};
  }
  if (m.raw_db_bytes != 0 && m.raw_db_bytes != inflated.size) {
    return Failure{"Backup payload size mismatch — the archive may be truncated."};
  }
  return {};
}

// Inflates into memory, reserving the recorded size once when the payload
// could stand for it.
Result<BackupArchive> inflate_into_memory(BackupManifest manifest, const PayloadSource& source, std::uint64_t payload_size) {
  const std::uint64_t limit = manifest.raw_db_bytes != 0 ? manifest.raw_db_bytes : kMaxUnrecordedSize;
  std::string database;
  try {
    if (manifest.raw_db_bytes != 0 && manifest.raw_db_bytes / 1032 <= payload_size) {
      database.reserve(static_cast<std::size_t>(manifest.raw_db_bytes));
    }
  } catch (const std::bad_alloc&) {
    return Failure{std::string(kCorrupted) + "not enough memory to decompress the payload"};
  }
  auto inflated = inflate_payload(
      source, limit, [&] { return larger_than_recorded(manifest.raw_db_bytes); },
      [&database](std::string_view piece) -> Status {
        database.append(piece);
        return {};
      });
  if (!inflated.ok()) return Failure{inflated.error()};
  if (auto checked = check_inflated(manifest, inflated.value()); !checked.ok()) return Failure{checked.error()};
  return BackupArchive{std::move(manifest), std::move(database)};
}

// Reads up to `size` bytes into `out`; the system's error number, or 0.
int read_some(int fd, char* out, std::size_t size, std::size_t& got) {
  got = 0;
  while (got < size) {
    ssize_t n = ::read(fd, out + got, size - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  return 0;
}

// An archive file with its header and manifest read and checked, positioned
// at its payload, which it hands out piece by piece.
struct OpenedArchive {
  platform::Fd file;
  BackupManifest manifest;
  std::uint64_t payload_size = 0;
  std::string path;
  std::vector<char> buffer = std::vector<char>(std::size_t{1} << 20);

  Failure cannot_read(int error) const { return Failure{"Cannot read " + path + ": " + platform::os_error_text(error)}; }
  PayloadSource source() {
    return [this]() -> Result<std::string_view> {
      std::size_t n = 0;
      if (int error = read_some(file.get(), buffer.data(), buffer.size(), n)) return cannot_read(error);
      return std::string_view(buffer.data(), n);
    };
  }
};

// The file is read piece by piece: only the manifest is held whole.
Result<std::unique_ptr<OpenedArchive>> open_archive(const std::filesystem::path& path) {
  auto out = std::make_unique<OpenedArchive>();
  out->path = path.string();
  out->file = platform::Fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!out->file.valid()) return out->cannot_read(errno);
  struct stat info {};
  if (::fstat(out->file.get(), &info) != 0) return out->cannot_read(errno);
  if (S_ISDIR(info.st_mode)) return out->cannot_read(EISDIR);
  char header[kArchiveHeaderSize];
  std::size_t got = 0;
  if (int error = read_some(out->file.get(), header, sizeof header, got)) return out->cannot_read(error);
  if (!valid_header(std::string_view(header, got))) return Failure{"Not a valid Tarvenix (.qzbackup) file"};
  const std::uint64_t file_size = static_cast<std::uint64_t>(info.st_size);
  std::uint64_t length = read_le32(header + kArchiveMagic.size());
  if (auto refused = check_manifest_length(length, file_size)) return *refused;
  std::string manifest_text(static_cast<std::size_t>(length), '\0');
  if (int error = read_some(out->file.get(), manifest_text.data(), manifest_text.size(), got)) return out->cannot_read(error);
  if (got < manifest_text.size()) return Failure{kTruncated};
  auto manifest = manifest_from(manifest_text);
  if (!manifest.ok()) return Failure{manifest.error()};
  out->manifest = std::move(manifest).value();
  out->payload_size = file_size - kArchiveHeaderSize - length;
  return out;
}

// Bytes free for this user in the folder; nothing when the system cannot say.
std::optional<std::uint64_t> free_space(const std::filesystem::path& folder) {
  struct statvfs info {};
  if (::statvfs(folder.c_str(), &info) != 0) return std::nullopt;
  return static_cast<std::uint64_t>(info.f_bavail) * info.f_frsize;
}

constexpr std::uint64_t kMebibyte = std::uint64_t{1} << 20;

Failure not_enough_space(std::optional<std::uint64_t> needed, std::uint64_t free, const std::filesystem::path& folder) {
  std::string need = needed ? std::to_string((*needed + kMebibyte - 1) / kMebibyte) + " MB"
                            : "more than " + std::to_string(free / kMebibyte) + " MB";
  return Failure{"Not enough free disk space to unpack this backup: it needs " + need + ", but only " +
                 std::to_string(free / kMebibyte) + " MB are free in " + folder.string() + "."};
}

// Writes the inflated database into a new file. Whole runs of zero bytes are
// left as a hole rather than written: a payload of nothing but zeros costs
// no disk space however large it claims to be.
class ExtractedFile {
 public:
  explicit ExtractedFile(std::filesystem::path path) : path_(std::move(path)) {}
  ~ExtractedFile() {
    if (created_ && !kept_) ::unlink(path_.c_str());
  }
  ExtractedFile(const ExtractedFile&) = delete;
  ExtractedFile& operator=(const ExtractedFile&) = delete;

  // A locked work file: a restore stopped midway leaves it to be cleaned away.
  Status create() {
    if (auto error = platform::create_work_file(path_, 0600, fd_)) {
      return Failure{"Cannot write file " + path_.string() + ": " + *error};
    }
    created_ = true;
    return {};
  }
  // A failure names the error; `out_of_space` is set when the disk is full.
  Status write(std::string_view piece, bool& out_of_space) {
    size_ += piece.size();
    if (piece.front() == '\0' && std::memcmp(piece.data(), piece.data() + 1, piece.size() - 1) == 0) {
      if (::lseek(fd_.get(), static_cast<off_t>(piece.size()), SEEK_CUR) >= 0) return {};
      return write_error(errno, out_of_space);
    }
    while (!piece.empty()) {
      ssize_t n = ::write(fd_.get(), piece.data(), piece.size());
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return write_error(n < 0 ? errno : ENOSPC, out_of_space);
      piece.remove_prefix(static_cast<std::size_t>(n));
    }
    return {};
  }
  // Gives the file its full length (a hole at its end has none yet).
  Status finish(bool& out_of_space) {
    if (::ftruncate(fd_.get(), static_cast<off_t>(size_)) != 0) return write_error(errno, out_of_space);
    return {};
  }
  // Keeps the file, its lock handed to `hold` (or let go).
  void keep(platform::Fd* hold) {
    kept_ = true;
    if (hold != nullptr) *hold = std::move(fd_);
    fd_.reset();
  }

 private:
  Failure write_error(int error, bool& out_of_space) {
    out_of_space = error == ENOSPC || error == EDQUOT;
    return Failure{"Write error on " + path_.string() + ": " + platform::os_error_text(error)};
  }

  std::filesystem::path path_;
  platform::Fd fd_;
  std::uint64_t size_ = 0;
  bool created_ = false;
  bool kept_ = false;
};

}  // namespace

Result<BackupArchive> parse_backup_archive(std::string_view bytes) {
  if (!valid_header(bytes)) return Failure{"Not a valid Tarvenix (.qzbackup) file"};
  std::uint64_t length = read_le32(bytes.data() + kArchiveMagic.size());
  if (auto refused = check_manifest_length(length, bytes.size())) return *refused;
  auto manifest = manifest_from(bytes.substr(kArchiveHeaderSize, length));
  if (!manifest.ok()) return Failure{manifest.error()};
  std::string_view payload = bytes.substr(kArchiveHeaderSize + length);
  const std::uint64_t payload_size = payload.size();
  PayloadSource source = [&payload]() -> Result<std::string_view> {
    std::string_view piece = payload.substr(0, std::min<std::size_t>(payload.size(), std::size_t{1} << 30));
    payload.remove_prefix(piece.size());
    return piece;
  };
  return inflate_into_memory(std::move(manifest).value(), source, payload_size);
}

Result<BackupArchive> read_backup_archive(const std::filesystem::path& path) {
  auto archive = open_archive(path);
  if (!archive.ok()) return Failure{archive.error()};
  OpenedArchive& opened = *archive.value();
  return inflate_into_memory(opened.manifest, opened.source(), opened.payload_size);
}

Result<BackupManifest> extract_backup_archive(const std::filesystem::path& path, const std::filesystem::path& destination,
                                              platform::Fd* hold) {
  auto archive = open_archive(path);
  if (!archive.ok()) return Failure{archive.error()};
  OpenedArchive& opened = *archive.value();
  const BackupManifest& m = opened.manifest;
  const std::filesystem::path folder = destination.parent_path();
  const std::uint64_t free = free_space(folder).value_or(std::numeric_limits<std::uint64_t>::max());
  if (m.raw_db_bytes > free) return not_enough_space(m.raw_db_bytes, free, folder);
  std::uint64_t limit = m.raw_db_bytes != 0 ? m.raw_db_bytes : std::min(kMaxUnrecordedSize, free);

  ExtractedFile file(destination);
  if (auto created = file.create(); !created.ok()) return Failure{created.error()};
  bool out_of_space = false;
  auto inflated = inflate_payload(
      opened.source(), limit,
      [&] { return m.raw_db_bytes == 0 && limit < kMaxUnrecordedSize ? not_enough_space(std::nullopt, free, folder)
                                                                       : larger_than_recorded(m.raw_db_bytes); },
      [&](std::string_view piece) { return file.write(piece, out_of_space); });
  if (inflated.ok()) {
    if (auto finished = file.finish(out_of_space); !finished.ok()) inflated = Failure{finished.error()};
  }
  if (!inflated.ok()) {
    if (out_of_space) return not_enough_space(m.raw_db_bytes != 0 ? std::optional(m.raw_db_bytes) : std::nullopt,
                                              free_space(folder).value_or(0), folder);
    return Failure{inflated.error()};
  }
  if (auto checked = check_inflated(m, inflated.value()); !checked.ok()) return Failure{checked.error()};
  file.keep(hold);
  return m;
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
