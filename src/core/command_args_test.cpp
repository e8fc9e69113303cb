/*
 * Runs the argument readers over small JSON payloads and compares both the values and the complete
 * error texts, so a change of wording fails here. The payloads cover present, missing, null and
 * wrongly typed keys, the limits of a byte, and a payload that is raw bytes.
 */
#include "core/command_args.h"

#include <gtest/gtest.h>

namespace tarvenix {
namespace {

struct TextCase {
  const char* args;
  bool ok;
  const char* expected;  // value or error text
};

TEST(CommandArgs, RequiredText) {
  const TextCase cases[] = {
      {R"({"path":"/tmp/a"})", true, "/tmp/a"},
      {R"({})", false, "command save_file_to_path missing required key path"},
      {R"({"path":null})", false, "invalid args `path` for command `save_file_to_path`: invalid type: null, expected a string"},
      {R"({"path":5})", false, "invalid args `path` for command `save_file_to_path`: invalid type: integer `5`, expected a string"},
      {R"({"path":[1]})", false, "invalid args `path` for command `save_file_to_path`: invalid type: sequence, expected a string"},
  };
  // Null is expected to fail as a wrong type, not as a missing key.
  for (const auto& c : cases) {
    Json args = Json::parse(c.args);
    auto v = CommandArgs("save_file_to_path", args).required_text("path");
    EXPECT_EQ(bool(v), c.ok) << c.args;
    EXPECT_EQ(c.ok ? *v : v.error, c.expected) << c.args;
  }
}

TEST(CommandArgs, OptionalKindsTreatNullAsAbsent) {
  Json args = Json::parse(R"({"a":null,"b":"x","c":true,"d":"no","e":["p","q"],"f":[1]})");
  CommandArgs reader("cmd", args);
  // The arrow goes through the outer optional, which is set because the read succeeded; the inner
  // one is empty. The double star further down unwraps both.
  EXPECT_FALSE(reader.optional_text("a").value->has_value());
  EXPECT_FALSE(reader.optional_text("missing").value->has_value());
  EXPECT_EQ(**reader.optional_text("b").value, "x");
  EXPECT_EQ(**reader.optional_bool("c").value, true);
  EXPECT_EQ(reader.optional_bool("d").error, "invalid args `d` for command `cmd`: invalid type: string \"no\", expected a boolean");
  EXPECT_EQ(reader.optional_text_array("e").value->value(), (std::vector<std::string>{"p", "q"}));
  // The array itself is accepted, so the text describes its item 1 and not a sequence.
  EXPECT_EQ(reader.optional_text_array("f").error, "invalid args `f` for command `cmd`: invalid type: integer `1`, expected a string");
}

TEST(CommandArgs, ByteArrays) {
  // The parsed JSON is a temporary that lives until the return expression ends. That is enough,
  // since the result owns its bytes.
  auto read = [](const char* text) { return CommandArgs("save_file_to_path", Json::parse(text)).byte_array("contents"); };
  EXPECT_EQ(*read(R"({"contents":[72,105]})"), (std::vector<std::uint8_t>{72, 105}));
  EXPECT_EQ(read(R"({"contents":[]})").value->size(), 0u);
  // Parsed numbers that are not negative are unsigned, so only a value built in code sends 0 and
  // 255, the two ends of the range, through the signed check.
  Json built = {{"contents", {0, 72, 255}}};  // signed integers, as host code makes them
  EXPECT_EQ(*CommandArgs("save_file_to_path", built).byte_array("contents"), (std::vector<std::uint8_t>{0, 72, 255}));
  EXPECT_EQ(read(R"({"contents":[256]})").error,
            "invalid args `contents` for command `save_file_to_path`: invalid value: integer `256`, expected u8");
  // The minus sign makes the parser store a signed number, so this takes the signed check, while
  // 256 above takes the unsigned one.
  EXPECT_EQ(read(R"({"contents":[-1]})").error,
            "invalid args `contents` for command `save_file_to_path`: invalid value: integer `-1`, expected u8");
  EXPECT_EQ(read(R"({"contents":[1.5]})").error,
            "invalid args `contents` for command `save_file_to_path`: invalid type: floating point `1.5`, expected u8");
}

TEST(CommandArgs, BytesPayload) {
  // The payload as a whole is bytes, so there are no keys to search and the error differs from the
  // one for a missing key.
  Json raw = Json::binary({1, 2, 3});
  auto v = CommandArgs("save_file_to_path", raw).required_text("path");
  EXPECT_EQ(v.error, "command save_file_to_path expected a value for key path but the IPC call used a bytes payload");
}

}  // namespace
}  // namespace tarvenix
