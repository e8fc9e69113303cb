#pragma once
// Shared by the backup tests and the benchmark: a sandbox in which every
// folder the backup engine looks at lies inside one temporary folder, and a
// small stand-in for the page's schema with the tables a backup reads.
#include <stdlib.h>
#include <zlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "backup/vault.h"
#include "db/test_support.h"

namespace tarvenix::backup::testing {

inline constexpr const char* kBackupFixtureSchema = R"sql(
CREATE TABLE users (id INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT NOT NULL, pin_hash TEXT NOT NULL);
CREATE TABLE products (id INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT NOT NULL, stock INTEGER DEFAULT 0);
CREATE TABLE customers (id INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT NOT NULL, balance REAL DEFAULT 0);
CREATE TABLE invoices (id INTEGER PRIMARY KEY AUTOINCREMENT, invoice_number TEXT NOT NULL, total REAL NOT NULL);
CREATE TABLE settings ([key] TEXT PRIMARY KEY, value TEXT);
)sql";

// The variables the engine reads, each pointed into the sandbox (or unset)
// while it lives and restored afterwards.
class BackupSandbox {
 public:
  BackupSandbox() {
    for (const char* name : kVariables) {
      const char* old = std::getenv(name);
      saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
    }
    home_.emplace();  // XDG_DATA_HOME and HOME
    set("ProgramData", root() / "ProgramData");
    set("PUBLIC", root() / "Public");
    set("LOCALAPPDATA", root() / "LocalAppData");
    set("USERPROFILE", root() / "profile");
    set("SystemDrive", root() / "C");
    set("TMPDIR", root() / "tmp");
    setenv("COMPUTERNAME", "COUNTER-1", 1);
    unsetenv("OneDrive");
    std::filesystem::create_directories(root() / "tmp");
  }
  ~BackupSandbox() {
    home_.reset();
    for (const auto& [name, value] : saved_) {
      if (value) setenv(name.c_str(), value->c_str(), 1);
      else unsetenv(name.c_str());
    }
  }
  BackupSandbox(const BackupSandbox&) = delete;
  BackupSandbox& operator=(const BackupSandbox&) = delete;

  static void set(const char* name, const std::filesystem::path& value) { setenv(name, value.c_str(), 1); }

  const std::filesystem::path& root() const { return home_->root(); }
  std::filesystem::path db_file() const { return home_->db_file(); }
  std::filesystem::path vault() const { return root() / "ProgramData" / "Tarvenix Pro" / "ZidoviVuzav"; }
  std::filesystem::path documents() const { return root() / "profile" / "Documents" / "Tarvenix Pro Backups"; }
  std::filesystem::path temp() const { return root() / "tmp"; }
  // A path no one can create: it lies below a regular file.
  std::filesystem::path unusable(const std::string& name) const {
    std::ofstream(root() / "a-file");
    return root() / "a-file" / name;
  }

  // Creates the live database with the fixture schema and the given rows.
  void seed(int users, int invoices = 3, int products = 4, int customers = 2,
            const char* business = "Sharma Kirana") const {
    ::tarvenix::testing::TestConnection db(db_file());
    db.exec(kBackupFixtureSchema);
    db.exec("PRAGMA journal_mode = WAL");
    db.exec("BEGIN");
    for (int i = 0; i < users; ++i) db.exec("INSERT INTO users (name, pin_hash) VALUES ('u', 'h')");
    for (int i = 0; i < invoices; ++i) {
      db.exec("INSERT INTO invoices (invoice_number, total) VALUES ('INV-" + std::to_string(i) + "', 10)");
    }
    for (int i = 0; i < products; ++i) db.exec("INSERT INTO products (name) VALUES ('p')");
    for (int i = 0; i < customers; ++i) db.exec("INSERT INTO customers (name) VALUES ('c')");
    if (business) db.exec(std::string("INSERT INTO settings VALUES ('businessName', '") + business + "')");
    db.exec("COMMIT");
  }

  // A setting of the live database ("" for none).
  std::string setting(const std::string& key) const {
    ::tarvenix::testing::TestConnection db(db_file());
    return db.text("SELECT value FROM settings WHERE [key] = '" + key + "'");
  }

  void exec(const std::string& sql) const { ::tarvenix::testing::TestConnection(db_file()).exec(sql); }

  // Writes a vault record as the program would.
  void write_config(const std::string& text) const {
    std::filesystem::create_directories(vault());
    std::ofstream(vault() / std::string(kVaultConfigFile)) << text;
  }

 private:
  static constexpr const char* kVariables[] = {"XDG_DATA_HOME", "HOME",     "ProgramData", "PUBLIC",
                                               "LOCALAPPDATA",  "USERPROFILE", "SystemDrive", "TMPDIR",
                                               "COMPUTERNAME",  "OneDrive"};
  std::map<std::string, std::optional<std::string>> saved_;
  std::optional<::tarvenix::testing::TempDataHome> home_;
};

// The names in `folder` (none when it does not exist).
inline std::vector<std::string> names_in(const std::filesystem::path& folder) {
  std::vector<std::string> out;
  std::error_code ec;
  for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    out.push_back(it->path().filename().string());
  }
  std::sort(out.begin(), out.end());
  return out;
}

// `v` as four little-endian bytes, as the archive's header writes lengths.
inline std::string le32(std::uint32_t v) {
  std::string out;
  for (int i = 0; i < 4; ++i) out += static_cast<char>((v >> (8 * i)) & 0xff);
  return out;
}

// A gzip member of `mebibytes` MiB of zero bytes, built without holding
// them: one deflate run of a mebibyte of zeros, ended by a full flush so
// that it refers to nothing before it, repeated.
inline std::string zero_bomb(std::size_t mebibytes) {
  const std::string zeros(std::size_t{1} << 20, '\0');
  z_stream stream{};
  deflateInit2(&stream, 9, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY);
  auto run = [&](std::string_view in, int flush) {
    std::string out(65536, '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
    stream.avail_in = static_cast<uInt>(in.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    deflate(&stream, flush);
    out.resize(out.size() - stream.avail_out);
    return out;
  };
  const std::string block = run(zeros, Z_FULL_FLUSH);
  const std::string last = run({}, Z_FINISH);
  deflateEnd(&stream);
  const uLong block_crc = crc32(0L, reinterpret_cast<const Bytef*>(zeros.data()), static_cast<uInt>(zeros.size()));
  uLong crc = crc32(0L, Z_NULL, 0);
  std::string out("\x1f\x8b\x08\0\0\0\0\0\0\x03", 10);
  for (std::size_t i = 0; i < mebibytes; ++i) {
    out += block;
    crc = crc32_combine(crc, block_crc, static_cast<z_off_t>(zeros.size()));
  }
  out += last;
  out += le32(static_cast<std::uint32_t>(crc));
  out += le32(static_cast<std::uint32_t>((mebibytes << 20) & 0xffffffffu));
  return out;
}

}  // namespace tarvenix::backup::testing
