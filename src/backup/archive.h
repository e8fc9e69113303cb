#pragma once
// The ".qzbackup" archive: the 8-byte magic "QZBKP01\0", the manifest's
// length as a little-endian 32-bit number, the manifest as compact JSON, and
// the database file as one gzip member. The manifest can be read without
// touching the payload; a full read checks the payload against its digest.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "core/result.h"
#include "platform/net.h"
#include "platform/sha256.h"
#include "core/json.h"

namespace tarvenix::backup {

inline constexpr std::string_view kArchiveMagic{"QZBKP01\0", 8};
inline constexpr std::size_t kArchiveHeaderSize = 12;
inline constexpr std::string_view kArchiveExtension = ".qzbackup";

// The header record of every archive.
struct BackupManifest {
  std::uint32_t format_version = 1;
  std::string app_version;
  std::string created_at;  // UTC, %Y-%m-%dT%H:%M:%SZ
  std::string local_date;  // %Y-%m-%d
  std::string backup_type;
  std::string business_name;
  std::string device_id;
  std::string device_name;
  std::int64_t users_count = 0;
  std::int64_t invoices_count = 0;
  std::int64_t products_count = 0;
  std::int64_t customers_count = 0;
  std::string sha256_db;  // of the uncompressed database, lowercase hex
  std::uint64_t raw_db_bytes = 0;

  bool operator==(const BackupManifest&) const = default;
};

// The fourteen keys in their fixed order.
Json to_json(const BackupManifest& manifest);

// Reads a manifest from its JSON text: every key required, each at most
// once, of its kind and width; other keys ignored. Fails with the reader's
// description of the first problem.
Result<BackupManifest> parse_manifest(std::string_view text);

// SHA-256 of bytes as 64 lowercase hexadecimal digits: the form of `sha256_db`.
using platform::sha256_hex;

// The archive of `database` under `manifest`, built in memory. Fails with
// "Compression write error: <cause>" or "Compression finish error: <cause>".
Result<std::string> compress_backup(const BackupManifest& manifest, std::string_view database);

// The two halves of compress_backup, for a caller that compresses while it
// still works out the manifest: the payload (one gzip member at deflate
// level 6, failing as above), and the archive around a payload.
Result<std::string> gzip_member(std::string_view database);
std::string archive_bytes(const BackupManifest& manifest, std::string_view payload);

struct BackupArchive {
  BackupManifest manifest;
  std::string database;
};

// Reads and verifies the archive at `path`, holding its database in memory.
// Fails with the first failed check:
//   "Cannot read <path>: <cause>"
//   "Not a valid Tarvenix (.qzbackup) file"
//   "Backup archive payload is missing or truncated"
//   "Invalid backup manifest JSON: <cause>" (also for a manifest over 2,000,000 bytes)
//   "Backup decompression failed (file corrupted): <cause>"
//   "Unsupported backup format version."
//   "Backup archive is missing a valid SHA-256 integrity checksum."
//   "Backup checksum verification failed — the file may be incomplete or corrupted."
//   "Backup payload size mismatch — the archive may be truncated."
Result<BackupArchive> read_backup_archive(const std::filesystem::path& path);

// The same checks, after the first, on archive bytes already in memory.
Result<BackupArchive> parse_backup_archive(std::string_view bytes);

// The same checks, with the database inflated into the new file `destination`
// (created exclusively, mode 0600) while it is digested, so that memory stays
// the same whatever the archive claims; the verified manifest. Refuses, before
// inflating, a recorded size larger than the free space of the destination's
// folder (and stops an archive recording no size when it fills that space) with
//   "Not enough free disk space to unpack this backup: it needs <n> MB, but only
//    <m> MB are free in <folder>."
// Fails besides with "Cannot write file <destination>: <cause>" or
// "Write error on <destination>: <cause>". After a failure `destination` is gone.
// `destination` is a locked work file (platform/work_file.h) while it is
// written, and afterwards as long as `hold`, when given, stays open.
Result<BackupManifest> extract_backup_archive(const std::filesystem::path& path, const std::filesystem::path& destination,
                                              platform::Fd* hold = nullptr);

// The manifest of the archive at `path`, reading only the header and the
// manifest; nothing when the file cannot be read, the magic is wrong, the
// manifest length is outside 1 to 2,000,000 bytes or the manifest is invalid.
std::optional<BackupManifest> read_archive_manifest(const std::filesystem::path& path);

}  // namespace tarvenix::backup
