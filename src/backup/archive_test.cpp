/*
 * Exercises the archive code from both ends: archives built by the real writer must come back
 * unchanged, and archives put together by hand with one part spoiled must be refused with the
 * documented text. The helpers make a database, derive a matching manifest from it, and join
 * manifest text and payload without checking them, so that a test can break one part and leave the
 * rest sound. The same kinds of bytes then go through three ways of reading: the full read into
 * memory, the extraction into a file, and the listing that looks at the manifest alone. Tests that
 * need files work inside a sandbox folder of their own, and no test depends on another having run.
 */
#include "backup/archive.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <zlib.h>

#include <fstream>
#include <random>

#include "backup/test_support.h"
#include "platform/files.h"

namespace tarvenix::backup {
namespace {

using testing::BackupSandbox;
using testing::le32;
using testing::zero_bomb;

// Database-like bytes: repetitive text with random numbers, so that it
// compresses the way real pages do and spans several compression chunks.
std::string database_like(std::size_t size, unsigned seed = 7) {
  // The fixed seed repeats the same bytes on each run, so a failing size or case can be
  // reproduced. No expected digest is written down for them; callers compute it from the returned
  // string.
  std::mt19937 random(seed);
  std::string out;
  while (out.size() < size) {
    out += "INV-2026" + std::to_string(random() % 100000) + "|Rice 5kg|" + std::to_string(random() % 1000) + ".00|";
    // One byte of any value, zero included, ends each record, so the text is neither plain ASCII
    // nor free of NULs.
    out += static_cast<char>(random() % 256);
  }
  // The loop adds whole records and usually overshoots, so the last one is cut to reach the exact
  // size. For size 0 the loop never runs and the result is empty.
  out.resize(size);
  return out;
}

// Gives a manifest that agrees with `database`: digest and size are computed from it, and
// `format_version` keeps its default of 1. The four counts differ from one another, so two of them
// swapped in writing or reading would fail the comparison.
BackupManifest manifest_for(const std::string& database) {
  BackupManifest m;
  m.app_version = "1.0.1";
  m.created_at = "2026-03-04T05:06:07Z";
  m.local_date = "2026-03-04";
  m.backup_type = "manual";
  m.business_name = "Sharma Kirana";
  m.device_id = "0123abcd-0000-1111-2222-333344445555";
  m.device_name = "COUNTER-1";
  m.users_count = 2;
  m.invoices_count = 40;
  m.products_count = 7;
  m.customers_count = 3;
  m.sha256_db = sha256_hex(database);
  m.raw_db_bytes = database.size();
  return m;
}

// An archive from its parts, so that each can be spoiled on its own.
std::string assemble(const std::string& manifest_text, const std::string& payload) {
  // The length field is taken from the text as given, valid JSON or not. Cases that need a wrong
  // length build the header by hand instead.
  return std::string(kArchiveMagic) + le32(static_cast<std::uint32_t>(manifest_text.size())) + manifest_text +
         payload;
}

std::string gzip_of(const std::string& bytes) { return gzip_member(bytes).value(); }

// The manifest text with one member replaced (or removed, for null).
std::string manifest_text_with(const BackupManifest& m, const std::string& key, const Json& value) {
  Json record = to_json(m);
  // A discarded value is the mark for removal. A JSON null would not do, since it is an ordinary
  // value that would be stored under the key.
  if (value.is_discarded()) record.erase(key);
  else record[key] = value;
  return dump_compact(record);
}

std::string replaced(std::string text, const std::string& from, const std::string& to) {
  // Changes the first occurrence only, and `from` must occur: otherwise `find` gives `npos` and
  // `replace` throws. Editing the text allows a number such as 1E888, which a parsed value could
  // not carry.
  return text.replace(text.find(from), from.size(), to);
}

void write_file(const std::filesystem::path& file, const std::string& bytes) {
  // The temporary stream closes at the end of the statement, so the bytes are in the file before
  // the caller reads it. Opening truncates, which lets the case loops reuse one path.
  std::ofstream(file, std::ios::binary) << bytes;
}

TEST(Archive, RoundTripKeepsTheBytesAndTheManifest) {
  // At size 0 the payload is still a full gzip member with header and trailer, so the archive is
  // not taken for one without a payload.
  for (std::size_t size : {std::size_t{0}, std::size_t{5000}, std::size_t{3'500'000}}) {
    std::string database = database_like(size);
    BackupManifest m = manifest_for(database);
    auto archive = compress_backup(m, database);
    ASSERT_TRUE(archive.ok()) << archive.error();
    const std::string& bytes = archive.value();

    std::string text = dump_compact(to_json(m));
    ASSERT_GT(bytes.size(), 12 + text.size());
    // The length 8 is passed because the literal holds a NUL; without it the string would end
    // after seven characters.
    EXPECT_EQ(bytes.substr(0, 8), std::string("QZBKP01\0", 8));
    EXPECT_EQ(bytes.substr(8, 4), le32(static_cast<std::uint32_t>(text.size())));
    EXPECT_EQ(bytes.substr(12, text.size()), text);
    EXPECT_EQ(bytes.substr(12 + text.size(), 2), "\x1f\x8b") << "the payload is a gzip member";

    auto read = parse_backup_archive(bytes);
    ASSERT_TRUE(read.ok()) << read.error();
    EXPECT_EQ(read.value().database, database) << size;
    EXPECT_EQ(read.value().manifest, m);
  }
}

TEST(Archive, ManifestIsCompactWithItsKeysInOrder) {
  BackupManifest m = manifest_for("x");
  // Compared as text, since comparing parsed objects could miss a change in key order or spacing.
  // The round trip takes its expected text from `to_json` itself and so would not notice such a
  // change either. The digest is that of the single byte "x", hence `raw_db_bytes` of 1.
  EXPECT_EQ(dump_compact(to_json(m)),
            R"({"format_version":1,"app_version":"1.0.1","created_at":"2026-03-04T05:06:07Z","local_date":"2026-03-04",)"
            R"("backup_type":"manual","business_name":"Sharma Kirana","device_id":"0123abcd-0000-1111-2222-333344445555",)"
            R"("device_name":"COUNTER-1","users_count":2,"invoices_count":40,"products_count":7,"customers_count":3,)"
            R"("sha256_db":"2d711642b726b04401627ca9fbac32f5c8530fb1903cc4db02258717921a4881","raw_db_bytes":1})");
}

TEST(Archive, Sha256OfKnownInputs) {
  // Published digests check the function independently; elsewhere the same function produces both
  // the recorded and the expected digest.
  EXPECT_EQ(sha256_hex(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_EQ(sha256_hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

TEST(Archive, ReaderChecksInOrder) {
  BackupSandbox sandbox;
  const std::string database = database_like(20000);
  const BackupManifest m = manifest_for(database);
  const std::string text = dump_compact(to_json(m));
  const std::string payload = gzip_of(database);
  std::string spoiled_payload = payload;
  // The middle byte lies in the compressed data, well away from the gzip header and trailer. The
  // exact cause zlib reports depends on where decoding goes wrong, so the case using this payload
  // expects only the start of the message.
  spoiled_payload[payload.size() / 2] ^= 0x55;
  BackupManifest v2 = m;
  v2.format_version = 2;
  BackupManifest v0 = m;
  v0.format_version = 0;
  const Json removed = Json::value_t::discarded;

  struct Case {
    const char* what;
    std::string bytes;
    std::string expected;  // error text, or "" for a sound archive
  };
  // Where a case has two faults, the expected text shows which check comes first: a corrupt
  // payload under version 2 reports the decompression, not the version. Padding with spaces
  // reaches an exact manifest length because JSON allows trailing white space. Cutting 9 bytes
  // removes the 8-byte gzip trailer and the last byte of compressed data.
  const Case cases[] = {
      // the container
      {"11 bytes", std::string("QZBKP01\0\0\0\0", 11), "Not a valid Tarvenix (.qzbackup) file"},
      {"eighth byte not zero", "QZBKP01X" + le32(1) + "{}x", "Not a valid Tarvenix (.qzbackup) file"},
      {"other magic", "QZBKP02" + std::string(1, '\0') + le32(1) + "{}x", "Not a valid Tarvenix (.qzbackup) file"},
      {"length at the end", assemble(text, ""), "Backup archive payload is missing or truncated"},
      {"length past the end", std::string(kArchiveMagic) + le32(0xffffffffu) + text + payload,
       "Backup archive payload is missing or truncated"},
      // the listing's cap on the manifest holds for reading too
      {"manifest of 2,000,000 bytes", assemble(text + std::string(2'000'000 - text.size(), ' '), payload), ""},
      {"manifest of 2,000,001 bytes", assemble(text + std::string(2'000'001 - text.size(), ' '), payload),
       "Invalid backup manifest JSON: the manifest is larger than 2,000,000 bytes"},
      // the manifest
      {"not JSON", assemble("{\"format_version\":1,", payload), "Invalid backup manifest JSON: "},
      {"not an object", assemble("[1]", payload), "Invalid backup manifest JSON: invalid type: sequence, expected a map"},
      {"number past a double", assemble(replaced(text, "\"users_count\":2", "\"users_count\":1E888"), payload),
       "Invalid backup manifest JSON: number overflow parsing '1E888'"},
      {"missing key", assemble(manifest_text_with(m, "raw_db_bytes", removed), payload),
       "Invalid backup manifest JSON: missing field `raw_db_bytes`"},
      {"key twice", assemble(text.substr(0, text.size() - 1) + ",\"users_count\":3}", payload),
       "Invalid backup manifest JSON: duplicate field `users_count`"},
      {"unknown key twice is ignored", assemble(text.substr(0, text.size() - 1) + ",\"x\":1,\"x\":2}", payload), ""},
      {"text for a number", assemble(manifest_text_with(m, "users_count", "2"), payload),
       "Invalid backup manifest JSON: invalid type: string \"2\", expected i64"},
      {"version wider than 32 bits", assemble(manifest_text_with(m, "format_version", 4294967296ull), payload),
       "Invalid backup manifest JSON: invalid value: integer `4294967296`, expected u32"},
      {"negative size", assemble(manifest_text_with(m, "raw_db_bytes", -1), payload),
       "Invalid backup manifest JSON: invalid value: integer `-1`, expected u64"},
      // the payload, before the version is looked at
      {"corrupt payload, version 2", assemble(dump_compact(to_json(v2)), spoiled_payload),
       "Backup decompression failed (file corrupted): "},
      {"cut payload", assemble(text, payload.substr(0, payload.size() - 9)),
       "Backup decompression failed (file corrupted): unexpected end of file"},
      {"version 2", assemble(dump_compact(to_json(v2)), payload), "Unsupported backup format version."},
      {"version 0", assemble(dump_compact(to_json(v0)), payload), "Unsupported backup format version."},
      // the digest
      {"digest in capitals with blanks", assemble(manifest_text_with(m, "sha256_db", "  " + [&] {
         // The reader must accept the digest in either case and with white space around it, so
         // this one is in capitals between two spaces and a line feed and the case expects
         // success.
         std::string upper = m.sha256_db;
         for (char& c : upper) c = static_cast<char>(std::toupper(c));
         return upper;
       }() + "\n"), payload), ""},
      {"digest empty", assemble(manifest_text_with(m, "sha256_db", ""), payload),
       "Backup archive is missing a valid SHA-256 integrity checksum."},
      {"digest 63 digits", assemble(manifest_text_with(m, "sha256_db", m.sha256_db.substr(1)), payload),
       "Backup archive is missing a valid SHA-256 integrity checksum."},
      {"digest not hex", assemble(manifest_text_with(m, "sha256_db", std::string(64, 'g')), payload),
       "Backup archive is missing a valid SHA-256 integrity checksum."},
      {"digest of other bytes", assemble(manifest_text_with(m, "sha256_db", sha256_hex("other")), payload),
       "Backup checksum verification failed — the file may be incomplete or corrupted."},
      // the size
      {"size off by one", assemble(manifest_text_with(m, "raw_db_bytes", database.size() + 1), payload),
       "Backup payload size mismatch — the archive may be truncated."},
      {"size 0 is not checked", assemble(manifest_text_with(m, "raw_db_bytes", 0), payload), ""},
      // a size no payload of this length can inflate to is not reserved for
      {"size 2^42 for a few KB", assemble(manifest_text_with(m, "raw_db_bytes", std::uint64_t{1} << 42), payload),
       "Backup payload size mismatch — the archive may be truncated."},
  };
  for (const auto& c : cases) {
    std::filesystem::path file = sandbox.root() / "case.qzbackup";
    write_file(file, c.bytes);
    auto read = read_backup_archive(file);
    if (c.expected.empty()) {
      EXPECT_TRUE(read.ok()) << c.what << ": " << read.error();
      if (read.ok()) {
        EXPECT_EQ(read.value().database, database) << c.what;
      }
      continue;
    }
    ASSERT_FALSE(read.ok()) << c.what;
    // A text ending in ": " stands for a message whose cause is left open, so only its beginning
    // is compared.
    if (c.expected.ends_with(": ")) {
      EXPECT_TRUE(read.error().starts_with(c.expected)) << c.what << ": " << read.error();
    } else {
      EXPECT_EQ(read.error(), c.expected) << c.what;
    }
  }

  auto missing = read_backup_archive(sandbox.root() / "missing.qzbackup");
  EXPECT_EQ(missing.error(), "Cannot read " + (sandbox.root() / "missing.qzbackup").string() +
                                 ": No such file or directory (os error 2)");
}

// The highest resident memory of the process so far, which Linux gives in KiB. It never falls, so
// the difference of two calls shows only growth beyond the earlier peak.
long peak_rss_kib() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

TEST(Archive, InflatingStopsAtTheRecordedSize) {
  BackupSandbox sandbox;
  // A megabyte of file that inflates to a gigabyte, under a manifest that
  // records 20,000 bytes: refused at the 20,001st.
  const std::string database = database_like(20000);
  const std::string bomb = zero_bomb(1024);
  ASSERT_LT(bomb.size(), std::size_t{2} << 20);
  std::filesystem::path file = sandbox.root() / "bomb.qzbackup";
  write_file(file, assemble(dump_compact(to_json(manifest_for(database))), bomb));
  // Measured after the bomb and its file are made, so their memory is not charged to the reader.
  long before = peak_rss_kib();
  auto read = read_backup_archive(file);
  ASSERT_FALSE(read.ok());
  EXPECT_EQ(read.error(), "Backup decompression failed (file corrupted): the payload is larger than the 20000 bytes recorded");
  // The limit is 100 MiB, about a tenth of the inflated gigabyte, so a reader that inflated
  // everything before comparing sizes would exceed it by far.
  EXPECT_LT(peak_rss_kib() - before, 100 * 1024) << "KiB more at the peak";
  // the payload exactly at its recorded size still reads, one byte less does not
  const std::string small = zero_bomb(2);
  BackupManifest exact = manifest_for(std::string(2 << 20, '\0'));
  EXPECT_TRUE(parse_backup_archive(assemble(dump_compact(to_json(exact)), small)).ok());
  // The size drops from 2,097,152 to 2,097,151 while the digest still matches the full payload, so
  // the size limit alone causes the refusal.
  exact.raw_db_bytes -= 1;
  EXPECT_EQ(parse_backup_archive(assemble(dump_compact(to_json(exact)), small)).error(),
            "Backup decompression failed (file corrupted): the payload is larger than the 2097151 bytes recorded");
}

TEST(Archive, ExtractionWritesTheVerifiedDatabaseToAFileOrNothing) {
  BackupSandbox sandbox;
  // The run of zeros makes a short stretch of payload inflate to 3 MiB, and the closing "end"
  // shows that what follows it still reaches the file.
  const std::string database = database_like(3'500'000) + std::string(3 << 20, '\0') + "end";
  const BackupManifest m = manifest_for(database);
  const auto archive = sandbox.root() / "shop.qzbackup";
  const auto extracted = sandbox.root() / "work" / "extracted.db";
  std::filesystem::create_directories(extracted.parent_path());

  write_file(archive, compress_backup(m, database).value());
  auto manifest = extract_backup_archive(archive, extracted);
  ASSERT_TRUE(manifest.ok()) << manifest.error();
  EXPECT_EQ(manifest.value(), m);
  EXPECT_EQ(platform::read_file(extracted).value_or(""), database);
  // A file already there is never written through.
  EXPECT_EQ(extract_backup_archive(archive, extracted).error(),
            "Cannot write file " + extracted.string() + ": File exists (os error 17)");
  // Extraction creates its file exclusively, so a leftover would make the cases below fail with
  // "File exists" and would spoil their check that nothing remains.
  std::filesystem::remove(extracted);

  struct Case {
    const char* what;
    BackupManifest manifest;
    std::string starts;
  };
  BackupManifest spoiled = m;
  // A well-formed digest passes the check of its form and fails only in the comparison, once the
  // whole database has been inflated.
  spoiled.sha256_db = sha256_hex("other");
  BackupManifest huge = m;
  // 2^60 bytes divided by 2^20 is 2^40, the 1099511627776 MB in the expected message.
  huge.raw_db_bytes = std::uint64_t{1} << 60;
  const Case cases[] = {
      {"a digest of other bytes, found at the end", spoiled, "Backup checksum verification failed"},
      {"a size beyond the folder's free space, before inflating",
       huge, "Not enough free disk space to unpack this backup: it needs 1099511627776 MB, but only "},
  };
  for (const auto& c : cases) {
    write_file(archive, archive_bytes(c.manifest, gzip_member(database).value()));
    auto refused = extract_backup_archive(archive, extracted);
    ASSERT_FALSE(refused.ok()) << c.what;
    EXPECT_TRUE(refused.error().starts_with(c.starts)) << c.what << ": " << refused.error();
    EXPECT_FALSE(std::filesystem::exists(extracted)) << c.what;
  }
}

TEST(Archive, ListingReadsOnlyHeaderAndManifest) {
  BackupSandbox sandbox;
  const std::string database = database_like(10000);
  const BackupManifest m = manifest_for(database);
  const std::string text = dump_compact(to_json(m));
  // White space pads a valid manifest to an exact length.
  auto padded = [&](std::size_t length) { return text + std::string(length - text.size(), ' '); };

  struct Case {
    const char* what;
    std::string bytes;
    bool listed;
  };
  // Damaged and absent payloads are listed here although a full read refuses them. The length past
  // the end is one more than the bytes that follow the header, the smallest overrun.
  const Case cases[] = {
      {"sound", assemble(text, gzip_of(database)), true},
      {"damaged payload", assemble(text, "not gzip at all"), true},
      {"no payload", assemble(text, ""), true},
      {"length 0", std::string(kArchiveMagic) + le32(0) + text, false},
      {"length 2,000,000", assemble(padded(2'000'000), "p"), true},
      {"length 2,000,001", assemble(padded(2'000'001), "p"), false},
      {"length past the end", std::string(kArchiveMagic) + le32(static_cast<std::uint32_t>(text.size() + 1)) + text,
       false},
      {"bad manifest", assemble("{}", "p"), false},
      {"wrong magic", "QZBKP01X" + le32(static_cast<std::uint32_t>(text.size())) + text + "p", false},
  };
  for (const auto& c : cases) {
    std::filesystem::path file = sandbox.root() / "case.qzbackup";
    write_file(file, c.bytes);
    auto manifest = read_archive_manifest(file);
    EXPECT_EQ(manifest.has_value(), c.listed) << c.what;
    // Whatever is listed must equal the manifest in full, the padded one included; the guard keeps
    // refused cases from dereferencing an empty optional.
    if (manifest) {
      EXPECT_EQ(*manifest, m) << c.what;
    }
  }
}

}  // namespace
}  // namespace tarvenix::backup
