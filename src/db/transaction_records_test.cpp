/*
 * Pins down what the record readers, the value binder and the result writer accept and produce,
 * down to the exact text of their errors. Two reading routes are set against each other: command
 * arguments arrive already parsed, so errors carry no position and a repeated key has vanished,
 * while network bodies are read from text, so errors name a line and column and a repeated field
 * is refused. The binding tests check the SQL type along with the value, and the tables of refused
 * inputs go through one shared helper. No test changes state that another reads, so they can run
 * in any order.
 */
#include "db/transaction_records.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace tarvenix {
namespace {

using namespace std::string_literals;

// An input that a reader refuses, and the exact error it gives.
struct Refusal {
  const char* input;
  const char* error;
};

// `read` is any callable that takes the input text and returns a Result. A failed ASSERT returns
// from this helper alone, so the first input that is wrongly accepted ends its list, while a wrong
// message is only noted and the next input still runs.
template <class Read>
void expect_refusals(Read read, std::initializer_list<Refusal> refusals) {
  for (const Refusal& refusal : refusals) {
    SCOPED_TRACE(refusal.input);
    auto outcome = read(refusal.input);
    ASSERT_FALSE(outcome.ok());
    EXPECT_EQ(outcome.error(), refusal.error);
  }
}

// Gives read_transaction_steps the same text-in shape as the body readers, so that expect_refusals
// can drive it. Json::parse runs first, so the inputs must be valid JSON.
Result<std::vector<TransactionStep>> read_steps_text(const char* json) {
  return read_transaction_steps(Json::parse(json));
}

// --- JSON values to SQL values -------------------------------------------------

TEST(ValueBinding, EachJsonKindBindsAsItsSqlValue) {
  struct Case {
    const char* json;
    SqlValue expected;
  };
  // Whole numbers written with an exponent count as REAL, as 1e2 shows. The integer rows sit on
  // both sides of the signed 64-bit limits: 9223372036854775807 stays INTEGER and one more becomes
  // REAL. As doubles, 18446744073709551615 and 18446744073709551616 both round to 2^64, so those
  // two rows expect the same value.
  const Case cases[] = {
      {"null", nullptr},
      {"true", std::int64_t{1}},
      {"false", std::int64_t{0}},
      {"3", std::int64_t{3}},
      {"-3", std::int64_t{-3}},
      {"2.5", 2.5},
      {"1e2", 100.0},
      {R"("x")", "x"s},
      {"[1,2]", "[1,2]"s},
      {R"({"b":1,"a":2})", R"({"a":2,"b":1})"s},
      // keys sorted at every level, arrays keep their order, strings stay escaped
      {R"([{"z":[3,1],"é":"\"q\"","a":{"d":1,"c":null}}])", R"([{"a":{"c":null,"d":1},"z":[3,1],"é":"\"q\""}])"s},
      {"9223372036854775807", std::int64_t{9223372036854775807}},
      {"-9223372036854775808", std::int64_t{INT64_MIN}},
      {"9223372036854775808", 9223372036854775808.0},
      {"18446744073709551615", 18446744073709551615.0},
      {"18446744073709551616", 18446744073709551616.0},
      // a reference is plain text until bind_step_values resolves it
      {R"("$ref:invoiceId")", "$ref:invoiceId"s},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    // Variants are equal only when they hold the same alternative, so an INTEGER 3 returned as
    // REAL 3.0 would fail here although the numbers agree.
    EXPECT_EQ(json_to_sql_value(Json::parse(c.json)), c.expected);
  }
}

TEST(ValueBinding, ReferencesResolveToSavedIdsByExactName) {
  // The id saved under the empty name is a trap: if "$ref" without its colon were taken for a
  // reference to an empty name, it would bind as 99 instead of staying text.
  const SavedIds saved{{"invoiceId", 17}, {"", 99}};
  struct Case {
    const char* value;
    SqlValue expected;
  };
  const Case resolved[] = {
      {"$ref:invoiceId", std::int64_t{17}},
      // only the exact small-letter prefix at the very start makes a reference
      {"$REF:invoiceId", "$REF:invoiceId"s},
      {"$Ref:invoiceId", "$Ref:invoiceId"s},
      {"x$ref:invoiceId", "x$ref:invoiceId"s},
      {"$ref", "$ref"s},
  };
  for (const Case& c : resolved) {
    SCOPED_TRACE(c.value);
    auto bound = bind_step_values(Json::array({c.value}), saved);
    ASSERT_TRUE(bound.ok()) << bound.error();
    EXPECT_EQ(bound.value(), std::vector<SqlValue>{c.expected});
  }

  struct Refused {
    const char* value;
    const char* error;
  };
  // Names are neither case-folded nor trimmed: "invoiceid" and " invoiceId" both miss the saved
  // "invoiceId", and the message repeats the reference exactly as it was written.
  const Refused refused[] = {
      {"$ref:invoiceid", "Transaction reference '$ref:invoiceid' was not produced by a prior step"},
      {"$ref: invoiceId", "Transaction reference '$ref: invoiceId' was not produced by a prior step"},
      {"$ref:nope", "Transaction reference '$ref:nope' was not produced by a prior step"},
  };
  for (const Refused& c : refused) {
    SCOPED_TRACE(c.value);
    // The leading 1 binds without trouble, so this also shows that one unresolved reference fails
    // the whole list and no partial result is returned.
    auto bound = bind_step_values(Json::array({1, c.value}), saved);
    ASSERT_FALSE(bound.ok());
    EXPECT_EQ(bound.error(), c.error);
  }
}

// "$ref:" is a complete reference whose name is empty, not plain text. With no id saved under the
// empty name it must fail like any other unknown name.
TEST(ValueBinding, BareReferencePrefixNamesTheEmptyName) {
  auto refused = bind_step_values(Json::array({"$ref:"}), SavedIds{{"invoiceId", 17}});
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error(), "Transaction reference '$ref:' was not produced by a prior step");
}

TEST(ValueBinding, MixedListKeepsOrder) {
  auto bound = bind_step_values(Json::parse(R"(["$ref:id", null, 2.5, "t", {"k":1}])"), SavedIds{{"id", 4}});
  ASSERT_TRUE(bound.ok()) << bound.error();
  // The extra parentheses keep the commas inside the braces from splitting the macro's arguments.
  EXPECT_EQ(bound.value(), (std::vector<SqlValue>{std::int64_t{4}, nullptr, 2.5, "t"s, R"({"k":1})"s}));
}

// --- reading steps from a command's arguments ----------------------------------

TEST(StepReader, FieldsAndDefaults) {
  // The raw string needs its own delimiter because the SQL text contains `)"`, which would end a
  // plain R"( literal. The four steps cover fields left out, fields all given, optional fields set
  // to null, and a minimum of zero.
  auto steps = read_transaction_steps(Json::parse(R"json([
    {"query": "INSERT INTO t VALUES (1)"},
    {"query": "q", "values": [1, "a"], "saveLastIdAs": "id", "assertMinChanges": 18446744073709551615,
     "assertQuery": "SELECT 1", "assertValues": [2], "assertError": "", "comment": {"ignored": true}},
    {"query": "q", "saveLastIdAs": null, "assertMinChanges": null, "assertQuery": null,
     "assertValues": null, "assertError": null},
    {"query": "q", "assertMinChanges": 0}
  ])json"));
  ASSERT_TRUE(steps.ok()) << steps.error();
  ASSERT_EQ(steps.value().size(), 4u);

  const TransactionStep& bare = steps.value()[0];
  EXPECT_EQ(bare.query, "INSERT INTO t VALUES (1)");
  EXPECT_EQ(bare.values, Json::array());
  EXPECT_EQ(bare.assert_values, Json::array());
  EXPECT_FALSE(bare.save_last_id_as || bare.assert_min_changes || bare.assert_query || bare.assert_error);

  const TransactionStep& full = steps.value()[1];
  EXPECT_EQ(full.values, Json::parse(R"([1, "a"])"));
  // Comparing an optional with a plain value fails when the optional is absent, so these lines
  // check presence and content together. For `assert_error` this separates a given empty string
  // from no string at all.
  EXPECT_EQ(full.save_last_id_as, "id");
  EXPECT_EQ(full.assert_min_changes, UINT64_MAX);
  EXPECT_EQ(full.assert_query, "SELECT 1");
  EXPECT_EQ(full.assert_values, Json::parse("[2]"));
  EXPECT_EQ(full.assert_error, "");

  // Null reads as absent for `assertValues` too, which falls back to an empty array. `values` is
  // stricter: RefusedSteps expects null there to be an error.
  const TransactionStep& nulls = steps.value()[2];
  EXPECT_FALSE(nulls.save_last_id_as || nulls.assert_min_changes || nulls.assert_query || nulls.assert_error);
  EXPECT_EQ(nulls.assert_values, Json::array());

  // Zero must survive as a present value; a reader that tested the number for truth would lose it.
  EXPECT_EQ(steps.value()[3].assert_min_changes, 0u);
}

// "invalid value" is for a number of the right kind but out of range, such as -1, and "invalid
// type" for the wrong kind. 18446744073709551616 is one past the unsigned range, so it has already
// become a floating point number and is reported as one. In the last row the second step also
// lacks `query`, yet its bad `values` is reported, because a missing field shows only once the
// step's fields have been read.
TEST(StepReader, RefusedSteps) {
  expect_refusals(read_steps_text, {
      {R"([{"values": []}])", "missing field `query`"},
      {R"([{"query": null}])", "invalid type: null, expected a string"},
      {R"([{"query": 5}])", "invalid type: integer `5`, expected a string"},
      {R"([{"query": ["SELECT 1"]}])", "invalid type: sequence, expected a string"},
      {R"([{"query": "q", "values": null}])", "invalid type: null, expected a sequence"},
      {R"([{"query": "q", "values": {"a": 1}}])", "invalid type: map, expected a sequence"},
      {R"([{"query": "q", "values": "1"}])", R"(invalid type: string "1", expected a sequence)"},
      {R"([{"query": "q", "assertValues": 3}])", "invalid type: integer `3`, expected a sequence"},
      {R"([{"query": "q", "assertMinChanges": -1}])", "invalid value: integer `-1`, expected u64"},
      {R"([{"query": "q", "assertMinChanges": 1.5}])", "invalid type: floating point `1.5`, expected u64"},
      {R"([{"query": "q", "assertMinChanges": 1.0}])", "invalid type: floating point `1.0`, expected u64"},
      {R"([{"query": "q", "assertMinChanges": 18446744073709551616}])",
       "invalid type: floating point `18446744073709551616.0`, expected u64"},
      {R"([{"query": "q", "assertMinChanges": "1"}])", R"(invalid type: string "1", expected u64)"},
      {R"([{"query": "q", "saveLastIdAs": 7}])", "invalid type: integer `7`, expected a string"},
      {R"([{"query": "q", "assertError": false}])", "invalid type: boolean `false`, expected a string"},
      {R"(["INSERT \"x\""])", R"(invalid type: string "INSERT \"x\"", expected struct TransactionStep)"},
      {R"([7])", "invalid type: integer `7`, expected struct TransactionStep"},
      {R"([null])", "invalid type: null, expected struct TransactionStep"},
      {R"({"query": "q"})", "invalid type: map, expected a sequence"},
      {R"(null)", "invalid type: null, expected a sequence"},
      // the first fault in order wins
      {R"([{"query": "ok"}, {"values": 1}, {"query": 2}])", "invalid type: integer `1`, expected a sequence"},
  });
}

TEST(StepReader, ParsedArgumentsKeepTheLastOfARepeatedKey) {
  // The page's text is parsed before the step is read, so a repeated key is
  // already gone and only its last value is seen.
  auto steps = read_transaction_steps(Json::parse(R"([{"query": "first", "query": "second"}])"));
  ASSERT_TRUE(steps.ok()) << steps.error();
  EXPECT_EQ(steps.value()[0].query, "second");
}

// --- reading records from network bodies ---------------------------------------

TEST(RecordText, TransactionRequestBody) {
  // Unknown keys may repeat, as `note` and `client` do here, since the duplicate check covers
  // known fields only.
  auto request = parse_transaction_request_text(
      R"json({"steps": [{"query": "INSERT INTO t VALUES (?)", "values": [{"b": 1, "b": 2}], "note": 1, "note": 2}],
          "client": "x", "client": "y"})json");
  ASSERT_TRUE(request.ok()) << request.error();
  ASSERT_EQ(request.value().steps.size(), 1u);
  EXPECT_EQ(request.value().steps[0].query, "INSERT INTO t VALUES (?)");
  // inside a value, a repeated key is not a repeated field: the last one wins
  EXPECT_EQ(request.value().steps[0].values, Json::parse(R"([{"b": 2}])"));
}

// The column is the last byte read when the fault shows. A duplicate is refused at the closing
// quote of the second key, before its value: in the first row that quote is byte 30. A missing
// field shows at the object's closing brace, a wrong scalar at its last byte. A refused array is
// reported before its bracket is counted, hence column 0 in the last row.
TEST(RecordText, RefusedTransactionRequestBodies) {
  expect_refusals(parse_transaction_request_text, {
      {R"({"steps":[{"query":"a","query":"b"}]})", "duplicate field `query` at line 1 column 30"},
      {R"({"steps":[{"query":"a","values":[],"values":[]}]})", "duplicate field `values` at line 1 column 43"},
      {R"({"steps":[],"steps":[]})", "duplicate field `steps` at line 1 column 19"},
      // a fault before the repeated field is reported first
      {R"({"steps":[{"query":5,"query":"b"}]})", "invalid type: integer `5`, expected a string at line 1 column 20"},
      {R"({"steps":[{"values":[]}]})", "missing field `query` at line 1 column 23"},
      {"{\n  \"steps\": [\n    {\"query\": \"q\", \"assertMinChanges\": -1}\n  ]\n}",
       "invalid value: integer `-1`, expected u64 at line 3 column 41"},
      {R"({"steps":[{"query":"q","assertMinChanges":1.5}]})",
       "invalid type: floating point `1.5`, expected u64 at line 1 column 45"},
      {R"({"steps":[{"query":"q","values":null}]})", "invalid type: null, expected a sequence at line 1 column 36"},
      {R"({"steps":["q"]})", R"(invalid type: string "q", expected struct TransactionStep at line 1 column 13)"},
      {R"({"step":[]})", "missing field `steps` at line 1 column 11"},
      {R"([])", "invalid type: sequence, expected struct TransactionRequest at line 1 column 0"},
  });
}

TEST(RecordText, SyntaxErrorsNameTheirPlace) {
  // Empty text, text cut short, text after the end, and a byte that is not valid UTF-8. Such
  // faults have a message form of their own, with a comma before "column", and only its start is
  // compared.
  const char* texts[] = {"", R"({"steps":[)", R"({"steps":[]} x)", "{\"steps\": [\"\xff\"]}"};
  for (const char* text : texts) {
    SCOPED_TRACE(text);
    auto request = parse_transaction_request_text(text);
    ASSERT_FALSE(request.ok());
    EXPECT_TRUE(request.error().starts_with("parse error at line 1, column ")) << request.error();
  }
}

TEST(RecordText, NestingIsLimited) {
  auto nested = [](int levels) {
    return R"({"query":"SELECT ?","values":[)" + std::string(levels, '[') + std::string(levels, ']') + "]}";
  };
  // the root object and `values` are two levels of the 127 allowed
  auto deepest = parse_sql_request_text(nested(125));
  ASSERT_TRUE(deepest.ok()) << deepest.error();
  // The 125 inner arrays come back as 125 opening and 125 closing brackets, 250 bytes, so the
  // deepest permitted value can also be written out again.
  EXPECT_EQ(std::get<std::string>(json_to_sql_value(deepest.value().values[0])).size(), 250u);

  auto too_deep = parse_sql_request_text(nested(100'000));
  ASSERT_FALSE(too_deep.ok());
  // The text before the inner arrays is 30 bytes long and 125 more brackets fit, which makes 155.
  // The next bracket would open level 128 and is refused uncounted, so reading stops there,
  // however long the rest is.
  EXPECT_EQ(too_deep.error(), "recursion limit exceeded at line 1 column 155");
}

TEST(RecordText, SqlRequestBody) {
  auto request = parse_sql_request_text(R"({"query": "SELECT ?", "values": [1, "$ref:x"], "extra": null})");
  ASSERT_TRUE(request.ok()) << request.error();
  EXPECT_EQ(request.value().query, "SELECT ?");
  // Reading a single request resolves no references: "$ref:x" stays an ordinary string.
  EXPECT_EQ(request.value().values, Json::parse(R"([1, "$ref:x"])"));

  auto no_values = parse_sql_request_text(R"({"query": "SELECT 1"})");
  ASSERT_TRUE(no_values.ok()) << no_values.error();
  EXPECT_EQ(no_values.value().values, Json::array());

  expect_refusals(parse_sql_request_text, {
      {R"({"values":[]})", "missing field `query` at line 1 column 13"},
      {R"({"query":"a","values":[],"values":[1]})", "duplicate field `values` at line 1 column 33"},
      // a repeated field followed by another one
      {R"({"query":"a","query":"b","values":[]})", "duplicate field `query` at line 1 column 20"},
      {"{\n\"query\": 1}", "invalid type: integer `1`, expected a string at line 2 column 10"},
      {R"("SELECT 1")", R"(invalid type: string "SELECT 1", expected struct SqlRequest at line 1 column 10)"},
  });
}

// --- writing results -----------------------------------------------------------

TEST(ResultWriter, CompactTextInFixedKeyOrder) {
  TransactionResult result;
  // The second row holds a negative row id and the largest unsigned count, so a writer that mixed
  // up signed and unsigned would show here.
  result.results = {{17, 1}, {-5, 18446744073709551615u}};
  // Given out of order on purpose: SavedIds is a sorted map, so "b" is written before "invoiceId".
  result.saved_ids = {{"invoiceId", 17}, {"b", 3}};
  EXPECT_EQ(dump_compact(to_json(result)),
            R"({"results":[{"lastInsertId":17,"rowsAffected":1},)"
            R"({"lastInsertId":-5,"rowsAffected":18446744073709551615}],"savedIds":{"b":3,"invoiceId":17}})");
  // Empty results are written as an empty array and an empty object, never as null.
  EXPECT_EQ(dump_compact(to_json(TransactionResult{})), R"({"results":[],"savedIds":{}})");
}

}  // namespace
}  // namespace tarvenix
