/*
 * Checks the pending-update record through its file in a sandboxed vault: the exact bytes saved,
 * then what consuming it reports. Some tests save through the real function and others write the
 * file by hand, to reach texts that saving would not produce. Every consumed record must also be
 * gone from the disk.
 */
#include "updater/pending.h"

#include <gtest/gtest.h>

#include "updater/test_support.h"

namespace tarvenix::updater {
namespace {

using namespace testing;

class PendingRecord : public ::testing::Test {
 protected:
  // Must be the same path the code under test uses, or the hand-written records would not be
  // found.
  fs::path file() const { return sandbox_.vault() / kPendingUpdateFile; }
  backup::testing::BackupSandbox sandbox_;
};

TEST_F(PendingRecord, WrittenForm) {
  // Quotes, backslashes and line breaks are escaped, while the rupee sign stays as plain UTF-8.
  save_pending_update({"1.0.1", "1.0.2", "Faster \"bills\"\n\u20b9 totals", {"Fix a", "Fix\\b"}});
  EXPECT_EQ(read_text(file()),
            "{\n"
            "  \"from_version\": \"1.0.1\",\n"
            "  \"to_version\": \"1.0.2\",\n"
            "  \"notes\": \"Faster \\\"bills\\\"\\n\u20b9 totals\",\n"
            "  \"fixes\": [\n"
            "    \"Fix a\",\n"
            "    \"Fix\\\\b\"\n"
            "  ]\n"
            "}");
  // An empty list stays on one line as [], and this shorter record replaces the earlier one
  // completely.
  save_pending_update({"1.0.1", "1.0.2", "", {}});
  EXPECT_EQ(read_text(file()),
            "{\n  \"from_version\": \"1.0.1\",\n  \"to_version\": \"1.0.2\",\n  \"notes\": \"\",\n  \"fixes\": []\n}");
}

TEST_F(PendingRecord, ReportedOnceAndOnlyWhenReached) {
  struct Case {
    const char* running;
    const char* to;
    bool updated;
  };
  // Every row starts from 1.0.1. Running 1.1.0 is newer than that but short of 1.2.0, so it is not
  // reported; 1.0.2-beta compares as 1.0.2, so running 1.0.2 has reached it.
  const Case cases[] = {
      {"1.0.2", "1.0.2", true},        {"1.0.3", "1.0.2", true},  {"1.0.1", "1.0.2", false},
      {"1.1.0", "1.2.0", false},       {"1.0.2", "1.0.2-beta", true}, {"1.0.0", "1.0.2", false},
  };
  for (const auto& c : cases) {
    save_pending_update({"1.0.1", c.to, "Notes", {"One", "Two"}});
    Json reply = consume_pending_update(c.running);
    EXPECT_FALSE(fs::exists(file())) << c.running << " " << c.to;
    if (c.updated) {
      EXPECT_EQ(dump_compact(reply), R"({"updated":true,"from_version":"1.0.1","to_version":")" + std::string(c.to) +
                                         R"(","notes":"Notes","fixes":["One","Two"]})");
    } else {
      EXPECT_EQ(dump_compact(reply), R"({"updated":false,"from_version":"","to_version":"","notes":"","fixes":[]})")
          << c.running << " " << c.to;
    }
    // The first call removed the file, so even a reported update is answered with false now.
    EXPECT_EQ(consume_pending_update(c.running)["updated"], false);  // a second call
  }
}

TEST_F(PendingRecord, UnreadableRecordsAreRemovedWithoutAReport) {
  // In order: a null where text belongs, a missing key, a repeated key, a number in the list, text
  // after the object, an array, a byte that is not UTF-8, and an empty file.
  const char* records[] = {
      R"({"from_version":"1.0.1","to_version":"1.0.2","notes":null,"fixes":[]})",
      R"({"from_version":"1.0.1","to_version":"1.0.2","notes":""})",
      R"({"from_version":"1.0.1","from_version":"1.0.0","to_version":"1.0.2","notes":"","fixes":[]})",
      R"({"from_version":"1.0.1","to_version":"1.0.2","notes":"","fixes":[1]})",
      R"({"from_version":"1.0.1","to_version":"1.0.2","notes":"","fixes":[]} x)",
      "[]",
      "{\"from_version\":\"1.0.1\xff\",\"to_version\":\"1.0.2\",\"notes\":\"\",\"fixes\":[]}",
      "",
  };
  for (const char* text : records) {
    write_text(file(), text);
    // 1.0.2 would have reached the update these records describe, so a false here comes from the
    // damage and not from the versions.
    EXPECT_EQ(consume_pending_update("1.0.2")["updated"], false) << text;
    EXPECT_FALSE(fs::exists(file())) << text;
  }
  // Extra keys and white space around the object are fine.
  write_text(file(), " \n{\"extra\":1,\"from_version\":\"1.0.1\",\"to_version\":\"1.0.2\",\"notes\":\"\",\"fixes\":[]}\r\n");
  EXPECT_EQ(consume_pending_update("1.0.2")["updated"], true);
  EXPECT_EQ(dump_compact(consume_pending_update("1.0.2")),
            R"({"updated":false,"from_version":"","to_version":"","notes":"","fixes":[]})");
}

}  // namespace
}  // namespace tarvenix::updater
