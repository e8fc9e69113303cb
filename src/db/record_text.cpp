#include "db/record_text.h"

#include <algorithm>
#include <iterator>
#include <utility>
#include <vector>

namespace tarvenix {
namespace {

// Values nested deeper than this are not given places: no reader error can
// point into them, and a large `values` array should not cost a map entry
// per element.
constexpr std::size_t kPlacedDepth = 3;

// Arrays and objects nested this deep are refused: converting and writing a
// bound value recurses once per level, and a network body must not be able to
// exhaust a worker's stack.
constexpr std::size_t kNestingLimit = 128;

// An input iterator over the text that records how far the JSON lexer has
// read, so that each parser event can be given its place in the text.
class ReadingIterator {
 public:
  using iterator_category = std::input_iterator_tag;
  using value_type = char;
  using difference_type = std::ptrdiff_t;
  using pointer = const char*;
  using reference = const char&;

  ReadingIterator(const char* at, const char** reached) : at_(at), reached_(reached) {}
  reference operator*() const { return *at_; }
  ReadingIterator& operator++() {
    *reached_ = ++at_;
    return *this;
  }
  ReadingIterator operator++(int) {
    ReadingIterator old = *this;
    ++*this;
    return old;
  }
  bool operator==(const ReadingIterator& other) const { return at_ == other.at_; }
  bool operator!=(const ReadingIterator& other) const { return at_ != other.at_; }

 private:
  const char* at_;
  const char** reached_;
};

bool in_number(char c) {
  return (c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.' || c == 'e' || c == 'E';
}

std::string escape_pointer_token(std::string_view token) {
  std::string out;
  for (char c : token) {
    if (c == '~') out += "~0";
    else if (c == '/') out += "~1";
    else out += c;
  }
  return out;
}

// The parser's handler: builds the value like nlohmann's own DOM parser, and
// besides notes places and stops at the first repeated record field.
class RecordTextBuilder {
 public:
  RecordTextBuilder(const RecordShape& shape, const char* const* reached, RecordText& out)
      : shape_(shape), reached_(reached), out_(out) {}

  const std::string& syntax_error() const { return syntax_error_; }

  bool null() { return scalar(nullptr); }
  bool boolean(bool value) { return scalar(value); }
  bool number_integer(std::int64_t value) { return number(value); }
  bool number_unsigned(std::uint64_t value) { return number(value); }
  bool number_float(double value, const std::string&) { return number(value); }
  bool string(std::string& value) { return scalar(std::move(value)); }
  bool binary(Json::binary_t& value) { return scalar(Json::binary(std::move(value))); }
  bool start_object(std::size_t) { return open(Json::object()); }
  bool start_array(std::size_t) { return open(Json::array()); }
  bool end_object() { return close(); }
  bool end_array() { return close(); }

  bool key(std::string& key) {
    Frame& frame = frames_.back();
    if (frame.fields != nullptr && std::ranges::find(*frame.fields, key) != frame.fields->end() &&
        frame.node->contains(key)) {
      out_.duplicate = DuplicateField{frame.pointer, frame.node->size(), key, reached()};
      return false;  // the reader reports it when it gets there
    }
    frame.key = std::move(key);
    return true;
  }

  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& error) {
    // Drop nlohmann's "[json.exception.parse_error.101] " tag; the rest names
    // the line and column.
    std::string_view what = error.what();
    if (auto tag_end = what.find("] "); what.starts_with("[json.exception.") && tag_end != what.npos) {
      what.remove_prefix(tag_end + 2);
    }
    syntax_error_ = what;
    return false;
  }

 private:
  struct Frame {
    Json* node;
    std::string pointer;  // empty below kPlacedDepth, where nothing is placed
    std::size_t start;
    const std::span<const std::string_view>* fields;  // set for record objects
    std::string key;                                  // current key of an object
  };

  std::size_t reached() const { return static_cast<std::size_t>(*reached_ - out_.text.data()); }
  bool placed_here() const { return frames_.size() <= kPlacedDepth; }

  std::string child_pointer() const {
    if (frames_.empty()) return "";
    const Frame& parent = frames_.back();
    if (parent.node->is_array()) return parent.pointer + "/" + std::to_string(parent.node->size());
    return parent.pointer + "/" + escape_pointer_token(parent.key);
  }

  Json* attach(Json value) {
    if (frames_.empty()) {
      out_.root = std::move(value);
      return &out_.root;
    }
    Frame& parent = frames_.back();
    if (parent.node->is_array()) {
      parent.node->push_back(std::move(value));
      return &parent.node->back();
    }
    // A repeated key that is not a record field: the later value wins.
    Json& slot = (*parent.node)[parent.key];
    slot = std::move(value);
    return &slot;
  }

  const std::span<const std::string_view>* record_fields_of_new_object() const {
    if (frames_.empty()) return &shape_.root_fields;
    bool in_list = !shape_.list_field.empty() && frames_.size() == 2 && frames_[0].node->is_object() &&
                   frames_[0].key == shape_.list_field && frames_[1].node->is_array();
    return in_list ? &shape_.element_fields : nullptr;
  }

  bool scalar(Json value, std::size_t end) {
    if (placed_here()) out_.places[child_pointer()] = TextPlace{end, end};
    attach(std::move(value));
    return true;
  }
  bool scalar(Json value) { return scalar(std::move(value), reached()); }

  // The lexer reads one character past a number before reporting it.
  bool number(Json value) {
    std::size_t end = reached();
    if (end > 0 && !in_number(out_.text[end - 1])) --end;
    return scalar(std::move(value), end);
  }

  bool open(Json container) {
    if (frames_.size() + 1 >= kNestingLimit) {
      syntax_error_ = "recursion limit exceeded" + out_.line_column(reached() - 1);  // at the bracket
      return false;
    }
    const std::span<const std::string_view>* fields =
        container.is_object() ? record_fields_of_new_object() : nullptr;
    std::string pointer = placed_here() ? child_pointer() : std::string();
    std::size_t start = reached() - 1;  // the opening bracket
    Json* node = attach(std::move(container));
    frames_.push_back(Frame{node, std::move(pointer), start, fields, {}});
    return true;
  }

  bool close() {
    Frame frame = std::move(frames_.back());
    frames_.pop_back();
    if (placed_here()) out_.places[frame.pointer] = TextPlace{frame.start, reached()};
    return true;
  }

  const RecordShape& shape_;
  const char* const* reached_;
  RecordText& out_;
  std::vector<Frame> frames_;
  std::string syntax_error_;
};

}  // namespace

std::string RecordText::line_column(std::size_t offset) const {
  offset = std::min(offset, text.size());
  std::size_t line = 1;
  std::size_t line_start = 0;
  for (std::size_t i = 0; i < offset; ++i) {
    if (text[i] == '\n') {
      ++line;
      line_start = i + 1;
    }
  }
  return " at line " + std::to_string(line) + " column " + std::to_string(offset - line_start);
}

Result<RecordText> parse_record_text(std::string_view text, const RecordShape& shape) {
  RecordText out;
  out.text = text;
  const char* reached = text.data();
  RecordTextBuilder builder(shape, &reached, out);
  ReadingIterator first(text.data(), &reached);
  ReadingIterator last(text.data() + text.size(), &reached);
  bool complete = Json::sax_parse(first, last, &builder);
  if (!complete && !out.duplicate) return Failure{builder.syntax_error()};
  return out;
}

}  // namespace tarvenix
