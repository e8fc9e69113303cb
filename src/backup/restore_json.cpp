#include "backup/restore_json.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>
#include <string>
#include <utility>

#include "core/json.h"
#include "db/database.h"
#include "db/statement.h"
#include "platform/text.h"

namespace tarvenix::backup {
namespace {

// JSON deeper than this is refused as unreadable: an export is four levels
// deep, and nothing deeper is ever read.
constexpr int kMaxJsonDepth = 512;

constexpr const char* kUnreadable = "Invalid backup file. Could not parse JSON structure.";
constexpr const char* kRefused = "Invalid Tarvenix backup file: ";

int known_table(std::string_view name) {
  auto found = std::find(kRestoreTables.begin(), kRestoreTables.end(), name);
  return found == kRestoreTables.end() ? -1 : static_cast<int>(found - kRestoreTables.begin());
}

// One element of a known table's array, as the reader hands it on.
struct ExportRow {
  int table = -1;            // index in kRestoreTables
  std::uint64_t number = 0;  // 1 for the first element
  bool is_object = false;
  // The row's members in the text's order; one holding a list or an object
  // has a discarded value.
  std::vector<std::pair<std::string, Json>> members;
};

// What the reader saw of the text's layout around the rows.
struct ExportLayout {
  bool top_is_object = false;
  int data_given = 0;  // how often the top object names "data"
  bool data_is_object = false;
  std::size_t data_members = 0;
  std::array<int, kRestoreTables.size()> given{};  // how often `data` names each known table
  ListedTables is_array{};                          // ... with an array as its (first) value
};

// Reads the text once as a stream of JSON events, handing on every element of
// a known table's array as soon as it is complete. Only the first "data" and
// the first member of each table are read; a repeat is passed over (and
// counted in the layout). Containers nothing reads are passed over whole.
class ExportReader : public nlohmann::json_sax<Json> {
 public:
  // Answers false to stop the reading.
  using RowHandler = std::function<bool(const ExportRow&)>;
  explicit ExportReader(RowHandler on_row) : on_row_(std::move(on_row)) {}

  // Whether the whole text was read as one JSON value within the depth limit
  // (false also when the handler stopped it).
  bool read(std::string_view text) { return Json::sax_parse(text, this, nlohmann::json::input_format_t::json, true); }
  const ExportLayout& layout() const { return layout_; }

  bool null() override { return scalar(Json(nullptr)); }
  bool boolean(bool value) override { return scalar(Json(value)); }
  bool number_integer(number_integer_t value) override { return scalar(Json(value)); }
  bool number_unsigned(number_unsigned_t value) override { return scalar(Json(value)); }
  bool number_float(number_float_t value, const string_t&) override { return scalar(Json(value)); }
  bool string(string_t& value) override { return scalar(Json(std::move(value))); }
  bool binary(binary_t&) override { return true; }
  bool start_object(std::size_t) override { return open(true); }
  bool start_array(std::size_t) override { return open(false); }
  bool end_object() override { return close(); }
  bool end_array() override { return close(); }
  bool key(string_t& name) override {
    if (skip_from_ > 0) return true;
    if (depth_ == kTop) {
      top_key_is_data_ = name == "data";
      if (top_key_is_data_) layout_.data_given += 1;
    } else if (depth_ == kData) {
      layout_.data_members += 1;
      data_table_ = known_table(name);
      if (data_table_ >= 0) layout_.given[data_table_] += 1;
    } else if (depth_ == kRow) {
      member_ = std::move(name);
    }
    return true;
  }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override { return false; }

 private:
  // The depth of the open containers that each part of an export lies in.
  enum Level { kOutside = 0, kTop = 1, kData = 2, kTable = 3, kRow = 4 };

  // Whether a container opened at the current depth is read: the top object,
  // the first "data" object, the first array of each known table, and the
  // objects in it. Everything the value stands for is noted on the way.
  bool reads_container(bool object) {
    switch (depth_) {
      case kOutside:
        layout_.top_is_object = object;
        return object;
      case kTop:
        if (!top_key_is_data_ || layout_.data_given != 1) return false;
        layout_.data_is_object = object;
        return object;
      case kData:
        if (data_table_ < 0 || layout_.given[data_table_] != 1) return false;
        layout_.is_array[data_table_] = !object;
        if (object) return false;
        table_ = data_table_;
        row_.number = 0;
        return true;
      case kTable:
        row_.number += 1;
        row_.is_object = object;
        row_.members.clear();
        if (object) return true;
        emit();  // not an object: handed on as such, its content passed over
        return false;
      case kRow:
        row_.members.emplace_back(std::move(member_), Json(Json::value_t::discarded));
        return false;
      default:
        return false;
    }
  }

  bool open(bool object) {
    if (depth_ >= kMaxJsonDepth) return false;
    if (skip_from_ == 0 && !reads_container(object)) skip_from_ = depth_ + 1;
    depth_ += 1;
    return !stopped_;
  }

  bool close() {
    if (skip_from_ == 0 && depth_ == kRow && !emit()) return false;
    if (skip_from_ == 0 && depth_ == kTable) table_ = -1;
    depth_ -= 1;
    if (depth_ < skip_from_) skip_from_ = 0;
    return true;
  }

  bool scalar(Json value) {
    if (skip_from_ > 0) return true;
    switch (depth_) {
      case kOutside: layout_.top_is_object = false; break;
      case kTop:
        if (top_key_is_data_ && layout_.data_given == 1) layout_.data_is_object = false;
        break;
      case kData:
        if (data_table_ >= 0 && layout_.given[data_table_] == 1) layout_.is_array[data_table_] = false;
        break;
      case kTable:
        row_.number += 1;
        row_.is_object = false;
        row_.members.clear();
        return emit();
      case kRow: row_.members.emplace_back(std::move(member_), std::move(value)); break;
      default: break;
    }
    return true;
  }

  bool emit() {
    row_.table = table_;
    if (!on_row_(row_)) stopped_ = true;
    return !stopped_;
  }

  RowHandler on_row_;
  ExportLayout layout_;
  ExportRow row_;
  int depth_ = 0;
  int skip_from_ = 0;  // while above 0, the depth of the container passed over
  bool top_key_is_data_ = false;
  int data_table_ = -1;  // the known table the current `data` member names
  int table_ = -1;       // the known table whose array is open
  std::string member_;
  bool stopped_ = false;
};

// --- the check ---------------------------------------------------------------------

// A live column as the check needs it.
struct ColumnShape {
  std::string name;
  bool numeric = false;   // INTEGER, REAL or NUMERIC affinity
  bool required = false;  // NOT NULL without a default: a row cannot leave it out
  bool not_null = false;
  bool rowid = false;     // the INTEGER PRIMARY KEY, which takes whole numbers only
};

// The engine's affinity rules for a declared type, numeric or not.
bool numeric_affinity(std::string type) {
  for (char& c : type) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  auto has = [&type](const char* part) { return type.find(part) != std::string::npos; };
  if (has("INT")) return true;
  if (has("CHAR") || has("CLOB") || has("TEXT") || has("BLOB") || type.empty()) return false;
  return true;  // REAL, FLOA, DOUB, and NUMERIC for everything else
}

std::vector<ColumnShape> column_shapes(const std::vector<TableColumn>& columns) {
  std::vector<ColumnShape> out;
  int keys = 0;
  std::string key_type;
  for (const TableColumn& live : columns) {
    ColumnShape column;
    column.name = live.name;
    column.numeric = numeric_affinity(live.type);
    column.not_null = live.not_null;
    column.required = live.not_null && !live.has_default;
    if (live.key > 0) {
      keys += 1;
      key_type = live.type;
      column.rowid = true;
    }
    out.push_back(std::move(column));
  }
  // Only a single key column declared exactly INTEGER stands for the row id.
  for (char& c : key_type) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  if (keys != 1 || key_type != "INTEGER") {
    for (auto& column : out) column.rowid = false;
  }
  return out;
}

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

bool is_blank(std::string_view text) { return std::all_of(text.begin(), text.end(), is_space); }

// Text the engine stores as a number in a numeric column: a decimal number,
// with blanks around it at most.
bool is_numeric_text(std::string_view text, bool whole_only = false) {
  while (!text.empty() && is_space(text.front())) text.remove_prefix(1);
  while (!text.empty() && is_space(text.back())) text.remove_suffix(1);
  std::size_t i = 0;
  auto digits = [&] {
    std::size_t from = i;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
    return i - from;
  };
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  std::size_t count = digits();
  if (whole_only) return count > 0 && i == text.size();
  if (i < text.size() && text[i] == '.') {
    ++i;
    count += digits();
  }
  if (count == 0) return false;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    if (digits() == 0) return false;
  }
  return i == text.size();
}

// A value the row id takes: a whole number, written as one or as text.
bool is_whole(const Json& value) {
  if (value.is_number_integer() || value.is_boolean()) return true;
  if (value.is_number_float()) {
    double number = value.get<double>();
    return std::isfinite(number) && number == std::floor(number);
  }
  return value.is_string() && is_numeric_text(value.get_ref<const std::string&>(), true);
}

// What is wrong with one row of a table of these columns, or nothing.
std::optional<std::string> row_problem(const std::vector<ColumnShape>& shape, const ExportRow& row) {
  if (!row.is_object) return "not an object";
  std::vector<bool> seen(shape.size(), false);
  for (const auto& [name, value] : row.members) {
    // Captured by a name of its own: clang before 16 cannot capture a structured binding.
    auto column = std::find_if(shape.begin(), shape.end(), [&name = name](const ColumnShape& c) { return c.name == name; });
    if (column == shape.end()) continue;
    auto index = static_cast<std::size_t>(column - shape.begin());
    if (seen[index]) return name + " is given twice";
    seen[index] = true;
    if (value.is_discarded()) return name + " holds a list or an object";
    if (value.is_null()) {
      if (column->not_null) return name + " is required";
      continue;
    }
    if (column->rowid && !is_whole(value)) return name + " is not a whole number";
    // An empty text is what older releases wrote for a number left blank:
    // the shop's own export must come back, so it passes as it is.
    if (column->numeric && value.is_string() && !is_blank(value.get_ref<const std::string&>()) &&
        !is_numeric_text(value.get_ref<const std::string&>())) {
      return name + " is not a number";
    }
  }
  for (std::size_t i = 0; i < shape.size(); ++i) {
    if (!seen[i] && shape[i].required) return shape[i].name + " is required";
  }
  return std::nullopt;
}

const Json* member(const ExportRow& row, std::string_view name) {
  for (const auto& [key, value] : row.members) {
    if (key == name) return &value;
  }
  return nullptr;
}

bool is_blank_text(const Json* value) {
  return value == nullptr || !value->is_string() || platform::trim_unicode_space(value->get_ref<const std::string&>()).empty();
}

// Only the integer 0 switches a user off here; any other value (text, a
// boolean, a fraction) leaves the row counted as someone who can log in.
bool is_switched_off(const Json* value) {
  if (value == nullptr || !value->is_number_integer()) return false;
  return value->is_number_unsigned() ? value->get<std::uint64_t>() == 0 : value->get<std::int64_t>() == 0;
}

// A user the restored shop can log in with: a name, a PIN hash, and not
// switched off.
bool is_active_user_row(const ExportRow& row) {
  return row.is_object && !is_blank_text(member(row, "name")) && !is_blank_text(member(row, "pin_hash")) &&
         !is_switched_off(member(row, "is_active"));
}

// The refusal of the layout around the rows, in the order they are told.
std::optional<std::string> layout_problem(const ExportLayout& layout, bool active_user) {
  if (!layout.top_is_object || layout.data_given == 0 || !layout.data_is_object) {
    return "Invalid Tarvenix backup file: missing 'data' section.";
  }
  if (layout.data_given > 1) return std::string(kRefused) + "data is given twice";
  if (layout.data_members == 0) return "Backup file contains no data.";
  const int users = known_table("users");
  if (layout.given[users] == 0 || !layout.is_array[users]) return "Invalid Tarvenix backup file: missing user account records.";
  for (std::size_t i = 0; i < kRestoreTables.size(); ++i) {
    if (layout.given[i] > 1) return std::string(kRefused) + std::string(kRestoreTables[i]) + " is given twice";
  }
  if (!active_user) return "Backup contains no active user accounts with PIN credentials. Restore aborted.";
  for (std::size_t i = 0; i < kRestoreTables.size(); ++i) {
    if (layout.given[i] == 1 && !layout.is_array[i]) {
      return std::string(kRefused) + std::string(kRestoreTables[i]) + " is not a list of rows";
    }
  }
  return std::nullopt;
}

// --- the inserts ---------------------------------------------------------------

// The INSERT of one exported row, its values bound. Rows of one export share
// their members, so the statement is kept while the column list stays.
class RowInserter {
 public:
  RowInserter(sqlite3* db, std::string_view table) : db_(db), table_(quote_identifier(table)) {}

  using Members = std::vector<std::pair<const std::string*, const Json*>>;

  Status insert(const Members& members) {
    std::string columns;
    for (const auto& member : members) columns += (columns.empty() ? "" : ", ") + quote_identifier(*member.first);
    if (statement_ == nullptr || columns != columns_) {
      std::string marks;
      for (std::size_t i = 0; i < members.size(); ++i) marks += i == 0 ? "?" : ", ?";
      auto prepared = prepare_first(db_, "INSERT INTO main." + table_ + " (" + columns + ") VALUES (" + marks + ")");
      if (!prepared.ok()) return Failure{prepared.error()};
      statement_ = std::move(prepared.value());
      columns_ = std::move(columns);
    }
    sqlite3_stmt* raw = statement_.get();
    sqlite3_reset(raw);
    std::vector<SqlValue> values;
    values.reserve(members.size());
    for (const auto& member : members) values.push_back(json_to_sql_value(*member.second));
    if (auto bound = bind_values(db_, raw, values); !bound.ok()) return bound;
    if (sqlite3_step(raw) != SQLITE_DONE) {
      std::string error = engine_message(db_);
      sqlite3_reset(raw);
      return Failure{error};
    }
    return {};
  }

 private:
  sqlite3* db_;
  std::string table_;
  std::string columns_;
  Statement statement_;
};

// The live tables by their place in kRestoreTables; null for those missing.
std::array<const LiveTable*, kRestoreTables.size()> by_place(const std::vector<LiveTable>& tables) {
  std::array<const LiveTable*, kRestoreTables.size()> out{};
  for (const auto& table : tables) out[known_table(table.name)] = &table;
  return out;
}

}  // namespace

Status check_export(std::string_view text, const std::vector<LiveTable>& tables, ListedTables& listed) {
  std::array<std::vector<ColumnShape>, kRestoreTables.size()> shapes;
  for (const auto& table : tables) shapes[known_table(table.name)] = column_shapes(table.columns);
  const int users = known_table("users");
  bool active_user = false;
  std::optional<std::string> first_problem;
  ExportReader reader([&](const ExportRow& row) {
    if (row.table == users && !active_user) active_user = is_active_user_row(row);
    if (!first_problem) {
      if (auto problem = row_problem(shapes[row.table], row)) {
        first_problem = std::string(kRestoreTables[row.table]) + " row " + std::to_string(row.number) + ": " + *problem;
      }
    }
    return true;
  });
  if (!reader.read(text)) return Failure{kUnreadable};
  if (auto problem = layout_problem(reader.layout(), active_user)) return Failure{*problem};
  if (first_problem) return Failure{kRefused + *first_problem};
  listed = reader.layout().is_array;
  return {};
}

Result<RestoreCounts> insert_export_rows(sqlite3* live, std::string_view text, const std::vector<LiveTable>& tables,
                                         const ListedTables& listed) {
  const auto live_tables = by_place(tables);
  std::array<std::optional<RowInserter>, kRestoreTables.size()> inserters;
  RestoreCounts counts;
  for (std::size_t i = 0; i < kRestoreTables.size(); ++i) {
    if (listed[i] && live_tables[i] != nullptr) counts.tables += 1;
  }
  std::optional<std::string> failure;
  RowInserter::Members members;
  ExportReader reader([&](const ExportRow& row) {
    const LiveTable* table = live_tables[row.table];
    if (table == nullptr || !row.is_object) return true;
    members.clear();
    for (const auto& [name, value] : row.members) {
      if (has_column(table->columns, name)) {
        members.emplace_back(&name, &value);
      }
    }
    if (members.empty()) return true;
    std::sort(members.begin(), members.end(), [](const auto& a, const auto& b) { return *a.first < *b.first; });
    auto& inserter = inserters[row.table];
    if (!inserter) inserter.emplace(live, table->name);
    if (auto done = inserter->insert(members); !done.ok()) {
      failure = "Failed inserting row in " + std::string(table->name) + ": " + done.error();
      return false;
    }
    counts.rows += 1;
    return true;
  });
  const bool read = reader.read(text);
  if (failure) return Failure{*failure};
  if (!read) return Failure{kUnreadable};
  return counts;
}

}  // namespace tarvenix::backup
