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

// A digest taken over bytes that arrive in pieces.
class Sha256Stream {
 public:
  Sha256Stream();
  ~Sha256Stream();
  Sha256Stream(const Sha256Stream&) = delete;
  Sha256Stream& operator=(const Sha256Stream&) = delete;

  void update(std::string_view data);
  // The digest of everything given, as 64 lowercase hexadecimal digits; ends the stream.
  std::string finish_hex();

 private:
  void* context_;  // OpenSSL's EVP_MD_CTX
};

// `a` and `b` are equal: same length and the same bytes, every byte pair
// looked at whatever the earlier ones were.
bool constant_time_equal(std::string_view a, std::string_view b);

}  // namespace tarvenix::platform
