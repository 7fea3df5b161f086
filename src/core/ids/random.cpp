/*
 * Makes 64-bit random values by hashing a process-wide counter and the wall-clock time under a key
 * held per thread. The key is filled on a thread's first call, from the kernel or a fallback, and
 * stepped on each call. The atomic counter is the only state the threads share here, so no lock is
 * taken. The hash is a general keyed function with selectable round counts, and kernel bytes can
 * also be drawn directly.
 */
#include "core/ids/random.h"

#include <sys/random.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>

namespace corvelin {

namespace {

// b must lie in 1 to 63, as a shift by 64 is undefined.
constexpr std::uint64_t rotl(std::uint64_t x, int b) { return (x << b) | (x >> (64 - b)); }

struct SipState {
  std::uint64_t v0, v1, v2, v3;
  void round() {
    v0 += v1;
    v1 = rotl(v1, 13);
    v1 ^= v0;
    v0 = rotl(v0, 32);
    v2 += v3;
    v3 = rotl(v3, 16);
    v3 ^= v2;
    v0 += v3;
    v3 = rotl(v3, 21);
    v3 ^= v0;
    v2 += v1;
    v1 = rotl(v1, 17);
    v1 ^= v2;
    v2 = rotl(v2, 32);
  }
};

// Reads byte by byte from the top, so the result doesn't depend on the host's byte order and p
// needs no alignment.
std::uint64_t load_le64(const std::byte* p) {
  std::uint64_t v = 0;
  for (int i = 7; i >= 0; --i) v = (v << 8) | std::to_integer<std::uint64_t>(p[i]);
  return v;
}

struct ThreadKey {
  std::uint64_t k0 = 0, k1 = 0;
  ThreadKey() {
    std::uint64_t halves[2] = {0, 0};
    if (!os_random(std::span(reinterpret_cast<std::uint8_t*>(halves), sizeof halves))) {
      // Without the kernel's source the key still differs between threads and runs; the counter and
      // the time keep the values fresh.
      halves[0] = static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
      halves[1] = reinterpret_cast<std::uintptr_t>(this);
    }
    k0 = halves[0];
    k1 = halves[1];
  }
};

std::atomic<std::uint64_t> g_counter{0};

}  // namespace

std::uint64_t siphash(int c_rounds, int d_rounds, std::uint64_t k0, std::uint64_t k1,
                      std::span<const std::byte> bytes) {
  SipState s{k0 ^ 0x736f6d6570736575ULL, k1 ^ 0x646f72616e646f6dULL, k0 ^ 0x6c7967656e657261ULL,
             k1 ^ 0x7465646279746573ULL};
  // Rounds down to whole words: 15 bytes give 8 here and leave seven for the tail.
  const std::size_t whole = bytes.size() / 8 * 8;
  for (std::size_t i = 0; i < whole; i += 8) {
    const std::uint64_t m = load_le64(bytes.data() + i);
    s.v3 ^= m;
    for (int r = 0; r < c_rounds; ++r) s.round();
    s.v0 ^= m;
  }
  // This word is hashed even for empty input: the length modulo 256 sits in the top byte, with up
  // to seven tail bytes below it.
  std::uint64_t last = static_cast<std::uint64_t>(bytes.size() & 0xff) << 56;
  for (std::size_t i = whole; i < bytes.size(); ++i)
    last |= std::to_integer<std::uint64_t>(bytes[i]) << (8 * (i - whole));
  s.v3 ^= last;
  for (int r = 0; r < c_rounds; ++r) s.round();
  s.v0 ^= last;
  s.v2 ^= 0xff;
  for (int r = 0; r < d_rounds; ++r) s.round();
  return s.v0 ^ s.v1 ^ s.v2 ^ s.v3;
}

bool os_random(std::span<std::uint8_t> into) {
  std::uint8_t* p = into.data();
  std::size_t size = into.size();
  while (size > 0) {
    // The kernel may deliver fewer bytes than asked, so the loop moves on by what arrived; a call
    // interrupted by a signal is repeated.
    const ssize_t n = getrandom(p, size, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    p += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

std::uint64_t random_u64() {
  thread_local ThreadKey key;
  const std::uint64_t k0 = key.k0, k1 = key.k1;
  key.k0 += 1;

  // Relaxed order is enough: only the atomic add matters, which gives each call its own count, and
  // no other data is passed between threads through it.
  const std::uint64_t count = g_counter.fetch_add(1, std::memory_order_relaxed);
  std::byte message[24];
  std::size_t size = 0;
  for (int i = 0; i < 8; ++i) message[size++] = static_cast<std::byte>(count >> (8 * i));

  timespec ts{};
  // Without a usable time the message is just the eight counter bytes; with it, all 24 bytes are
  // filled.
  if (clock_gettime(CLOCK_REALTIME, &ts) == 0 && ts.tv_sec >= 0) {
    const unsigned __int128 nanos =
        static_cast<unsigned __int128>(ts.tv_sec) * 1'000'000'000u + static_cast<unsigned __int128>(ts.tv_nsec);
    for (int i = 0; i < 16; ++i) message[size++] = static_cast<std::byte>(static_cast<std::uint64_t>(nanos >> (8 * i)));
  }
  return siphash(1, 3, k0, k1, std::span<const std::byte>(message, size));
}

}  // namespace corvelin
