/*
 * Checks identifiers against known SplitMix64 outputs, the keyed hash against published vectors,
 * and the random source for repeats. Tests that hold their own state give the same result on each
 * run, while those drawing fresh values rely on a repeat being too unlikely to see.
 */
#include "core/ids/ids.h"

#include <array>
#include <set>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "core/ids/random.h"

namespace corvelin {
namespace {

TEST(IDs, MakeUsingFollowsSplitMix64) {
  // Reference SplitMix64 outputs from state 0: 0xE220A8397B1DCDAF, 0x6E789E6AA1B965F4, ...
  // whose low five bits pick the characters.
  constexpr std::array<std::uint64_t, 3> kOutputs = {0xE220A8397B1DCDAFULL, 0x6E789E6AA1B965F4ULL,
                                                     0x06C45D188009454FULL};
  std::uint64_t state = 0;
  const std::string id = ids::make_using("trk", state);
  ASSERT_EQ(id.size(), 12u);
  EXPECT_EQ(id.substr(0, 4), "trk_");
  // Index 4 skips "trk_". For the first output, 0xAF & 31 is 15, which is 'r' in the alphabet.
  for (std::size_t i = 0; i < kOutputs.size(); ++i) EXPECT_EQ(id[4 + i], ids::alphabet[kOutputs[i] & 31]) << i;
  // One step a character; the product wraps modulo 2^64 just as the state does.
  EXPECT_EQ(state, 8 * 0x9E3779B97F4A7C15ULL);
  EXPECT_EQ(id, "trk_rwrn5kb6");

  // Same start, same identifier; the next call on a state gives another.
  std::uint64_t a = 42, b = 42;
  const std::string first = ids::make_using("clip", a);
  EXPECT_EQ(first, ids::make_using("clip", b));
  EXPECT_NE(first, ids::make_using("clip", a));
  // By now a has made two identifiers and b one, so they stand eight steps apart.
  EXPECT_EQ(a, b + 8 * 0x9E3779B97F4A7C15ULL);

  std::uint64_t s = 7;
  const std::string bare = ids::make_using("", s);
  EXPECT_EQ(bare.size(), 9u);
  EXPECT_EQ(bare[0], '_');
}

TEST(IDs, CharactersComeFromTheAlphabet) {
  EXPECT_EQ(ids::alphabet.size(), 32u);
  std::uint64_t state = 0xDEADBEEF;
  std::set<char> seen;
  // 500 identifiers give 4,000 characters, and the fixed start makes them the same on each run, so
  // finding all 32 is no matter of luck.
  for (int i = 0; i < 500; ++i) {
    const std::string id = ids::make_using("mk", state);
    ASSERT_EQ(id.size(), 11u);
    for (char c : id.substr(3)) {
      ASSERT_NE(ids::alphabet.find(c), std::string_view::npos) << id;
      seen.insert(c);
    }
  }
  EXPECT_EQ(seen.size(), 32u);
  for (char c : {'l', 'o', '0', '1'}) EXPECT_EQ(seen.count(c), 0u);
}

TEST(IDs, MakeDrawsFreshIdentifiers) {
  std::set<std::string> ids;
  for (int i = 0; i < 200; ++i) ids.insert(ids::make("prj"));
  // Eight characters of five bits allow 2^40 endings, so a repeat among 200 has a chance of about
  // two in a hundred million.
  EXPECT_EQ(ids.size(), 200u);
  EXPECT_EQ(ids.begin()->substr(0, 4), "prj_");
}

TEST(Random, SipHashReferenceVectors) {
  // The reference vectors of the SipHash paper: key 00..0f, message 00..(n-1).
  std::vector<std::byte> message;
  for (int i = 0; i < 64; ++i) message.push_back(static_cast<std::byte>(i));
  const std::uint64_t k0 = 0x0706050403020100ULL, k1 = 0x0F0E0D0C0B0A0908ULL;
  // The lengths cover an empty message, one whole word with no tail, one word with a full
  // seven-byte tail, and seven words with such a tail.
  EXPECT_EQ(siphash(2, 4, k0, k1, std::span(message).first(0)), 0x726FDB47DD0E0E31ULL);
  EXPECT_EQ(siphash(2, 4, k0, k1, std::span(message).first(8)), 0x93F5F5799A932462ULL);
  EXPECT_EQ(siphash(2, 4, k0, k1, std::span(message).first(15)), 0xA129CA6149BE45E5ULL);
  EXPECT_EQ(siphash(2, 4, k0, k1, std::span(message).first(63)), 0x958A324CEB064572ULL);
}

TEST(Random, ValuesDifferAcrossCallsAndThreads) {
  std::set<std::uint64_t> values;
  for (int i = 0; i < 1000; ++i) values.insert(random_u64());
  std::vector<std::uint64_t> from_threads(8);
  std::vector<std::thread> threads;
  // Each thread writes only its own element of a vector sized beforehand, so no lock is needed,
  // but all must be joined before it is read.
  for (std::size_t i = 0; i < from_threads.size(); ++i)
    threads.emplace_back([&from_threads, i] { from_threads[i] = random_u64(); });
  for (auto& t : threads) t.join();
  values.insert(from_threads.begin(), from_threads.end());
  EXPECT_EQ(values.size(), 1008u);
}

}  // namespace
}  // namespace corvelin
