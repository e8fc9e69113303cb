#pragma once
// Text as the Windows build saw it: UTF-16 strings that are either valid
// Unicode or not "valid text". Here text is UTF-8 bytes, checked and trimmed
// by Unicode's rules rather than ASCII's.
#include <string>
#include <string_view>

namespace tarvenix::platform {

// Decodes the UTF-8 character at `text[at]` into `out`; returns its length in
// bytes, 0 when the bytes there are not a well-formed character (overlong
// forms, surrogates and values past U+10FFFF included).
std::size_t decode_utf8(std::string_view text, std::size_t at, char32_t& out);

// True when every byte of `text` belongs to a well-formed UTF-8 character.
bool valid_utf8(std::string_view text);

// True for the characters Unicode calls White_Space.
bool is_unicode_space(char32_t c);

// `text` without Unicode white space at either end.
std::string_view trim_unicode_space(std::string_view text);

// `text` with every character lower-cased by the C library's Unicode tables;
// bytes that are not well-formed UTF-8 are kept as they are.
std::string to_lower_unicode(std::string_view text);

}  // namespace tarvenix::platform
