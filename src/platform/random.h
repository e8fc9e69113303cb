#pragma once
// The operating system's cryptographic random source.
#include <cstddef>
#include <cstdint>
#include <string>

namespace tarvenix::platform {

// Fills `size` bytes from getrandom(2); aborts the process if the kernel
// cannot deliver them, since every caller needs unpredictable bytes.
void random_bytes(void* out, std::size_t size);

std::uint64_t random_u64();

// `bytes` random bytes written as lowercase hexadecimal.
std::string random_hex(std::size_t bytes);

}  // namespace tarvenix::platform
