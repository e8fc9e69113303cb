/*
 * Decodes UTF-8 one character at a time and builds validation, trimming and lower-casing on that
 * one decoder. Its callers step by the length it returns, and each gives 0 its own meaning:
 * validation fails, trimming stops at that end, and lower-casing copies one byte and goes on.
 */
#include "platform/text.h"

#include <locale.h>
#include <wctype.h>

namespace tarvenix::platform {

std::size_t decode_utf8(std::string_view text, std::size_t at, char32_t& out) {
  // Smallest value that needs each length, indexed by length. The bytes c0 80 decode to 0, below
  // 0x80, and so are refused as overlong.
  static const char32_t kMinimum[] = {0, 0, 0x80, 0x800, 0x10000};
  auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  // The caller must keep `at` below text.size(), because the lead byte is read before the length
  // check.
  unsigned char lead = byte(at);
  std::size_t length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xe ? 3 : (lead >> 3) == 0x1e ? 4 : 0;
  if (length == 0 || at + length > text.size()) return 0;
  // The shift leaves the lead byte's payload bits, 0x0f for length 3: e2 82 ac gives 0x2, then
  // 0x82, then 0x20ac.
  char32_t c = length == 1 ? lead : lead & (0x7f >> length);
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(at + i) & 0xc0) != 0x80) return 0;
    c = (c << 6) | (byte(at + i) & 0x3f);
  }
  if (c < kMinimum[length] || (c >= 0xd800 && c <= 0xdfff) || c > 0x10ffff) return 0;
  out = c;
  return length;
}

bool valid_utf8(std::string_view text) {
  char32_t c = 0;
  for (std::size_t at = 0; at < text.size();) {
    std::size_t length = decode_utf8(text, at, c);
    if (length == 0) return false;
    at += length;
  }
  return true;
}

bool is_unicode_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0d) || c == 0x20 || c == 0x85 || c == 0xa0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200a) || c == 0x2028 || c == 0x2029 || c == 0x202f || c == 0x205f ||
         c == 0x3000;
}

std::string_view trim_unicode_space(std::string_view text) {
  std::size_t begin = 0;
  char32_t c = 0;
  while (begin < text.size()) {
    std::size_t length = decode_utf8(text, begin, c);
    if (length == 0 || !is_unicode_space(c)) break;
    begin += length;
  }
  std::size_t end = text.size();
  while (end > begin) {
    // Step back to the start of the last character.
    std::size_t start = end - 1;
    while (start > begin && (static_cast<unsigned char>(text[start]) & 0xc0) == 0x80) --start;
    std::size_t length = decode_utf8(text, start, c);
    // The character must fill the whole span stepped over. In "a", 20, 80 the step back lands on
    // the space, whose length 1 differs from the span of 2, so the stray byte and the space both
    // stay.
    if (length != end - start || !is_unicode_space(c)) break;
    end = start;
  }
  return text.substr(begin, end - begin);
}

static void append_utf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xc0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3f));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xe0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3f));
    out += static_cast<char>(0x80 | (c & 0x3f));
  } else {
    out += static_cast<char>(0xf0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3f));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3f));
    out += static_cast<char>(0x80 | (c & 0x3f));
  }
}

std::string to_lower_unicode(std::string_view text) {
  // The process's own locale may well be "C", whose tables know only ASCII.
  static const locale_t unicode = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
  std::string out;
  out.reserve(text.size());
  char32_t c = 0;
  for (std::size_t at = 0; at < text.size();) {
    std::size_t length = decode_utf8(text, at, c);
    if (length == 0) {
      // Only one byte is passed over, so a well-formed character right after a bad byte is still
      // lower-cased.
      out += text[at++];
      continue;
    }
    // ASCII is handled without the locale, so it still works when newlocale failed; other
    // characters then pass through unchanged.
    if (c < 0x80) c = (c >= 'A' && c <= 'Z') ? c + 0x20 : c;
    else if (unicode != static_cast<locale_t>(nullptr)) c = static_cast<char32_t>(towlower_l(static_cast<wint_t>(c), unicode));
    append_utf8(out, c);
    at += length;
  }
  return out;
}

}  // namespace tarvenix::platform
