#pragma once
// SHA-256 digests (OpenSSL's implementation).
#include <array>
#include <string>
#include <string_view>

namespace tarvenix::platform {

using Sha256Digest = std::array<unsigned char, 32>;

// The digest of `data`.
Sha256Digest sha256(std::string_view data);

// The digest of `data` as 64 lowercase hexadecimal digits.
std::string sha256_hex(std::string_view data);

// `a` and `b` are equal: same length and the same bytes, every byte pair
// looked at whatever the earlier ones were.
bool constant_time_equal(std::string_view a, std::string_view b);

}  // namespace tarvenix::platform
