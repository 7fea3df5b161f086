/*
 * Checks both readers through tables of input text and expected outcome. For each reader one test
 * covers accepted text, comparing the whole result, and another covers refused text, comparing the
 * error message. The messages are part of what is pinned down, so rewording one in the readers
 * means changing it here too.
 */
#include "media/speech/parakeet/vocabulary.h"

#include <gtest/gtest.h>

namespace corvelin {
namespace {

TEST(ParakeetVocabularyTest, ReadsTokensByIdAndFindsTheBlank) {
  struct Case {
    std::string text;
    std::vector<std::string> tokens;
    std::size_t blank;
    // What logit_count() must give: one more than the tokens when no entry is the blank, else
    // exactly the number of tokens.
    std::size_t logits;
  };
  // The second text names no blank, so its two tokens put the blank at 2 and make 3 logits. In the
  // third the blank is the entry with id 0, so two entries make 2 logits.
  const Case cases[] = {
      // The export's form: the blank as the last entry.
      {"<unk> 0\n\xE2\x96\x81the 1\ns 2\n<blk> 3\n", {"<unk>", "\xE2\x96\x81the", "s", "<blk>"}, 3, 4},
      // Ids in any order, Windows line ends, no final line end; a token may hold spaces (split at the last one).
      {"b 1\r\na c 0", {"a c", "b"}, 2, 3},
      // The blank anywhere it is named; without it the blank follows the tokens.
      {"<blk> 0\nx 1\n", {"<blk>", "x"}, 0, 2},
      {"x 0\n", {"x"}, 1, 2},
  };
  for (const Case& c : cases) {
    auto vocabulary = read_parakeet_vocabulary(c.text);
    // Asserted rather than expected, because the lines below read the value, which a failed result
    // doesn't have.
    ASSERT_TRUE(vocabulary) << c.text << ": " << vocabulary.error();
    EXPECT_EQ(vocabulary->tokens, c.tokens) << c.text;
    EXPECT_EQ(vocabulary->blank, c.blank) << c.text;
    EXPECT_EQ(vocabulary->logit_count(), c.logits) << c.text;
  }
}

TEST(ParakeetVocabularyTest, BadFilesSayWhatIsWrong) {
  // The ids -1, +0 and 0x1 pin the form down to plain decimal digits. The 23-digit id doesn't fit
  // 64 bits, so its line is refused, whereas 18446744073709551615 is the largest value that does
  // fit: it is read, skipped for being past the line count, and shows up as the missing id 0.
  const std::pair<std::string, std::string> cases[] = {
      {"", "vocab.txt holds no tokens"},
      {"a 0\n\nb 1\n", "line 2 of vocab.txt isn't a token, a space and its id"},
      {"a0\n", "line 1 of vocab.txt isn't a token, a space and its id"},
      {" 0\n", "line 1 of vocab.txt isn't a token, a space and its id"},
      {"a -1\n", "line 1 of vocab.txt isn't a token, a space and its id"},
      {"a +0\n", "line 1 of vocab.txt isn't a token, a space and its id"},
      {"a 0x1\n", "line 1 of vocab.txt isn't a token, a space and its id"},
      {"a 0\nb 99999999999999999999999\n", "line 2 of vocab.txt isn't a token, a space and its id"},
      {"a 0\n\xFF 1\n", "line 2 of vocab.txt isn't UTF-8 text"},
      {"a 0\nb 1\nc 1\n", "vocab.txt gives the id 1 twice, on lines 2 and 3"},
      {"a 0\nb 2\n", "vocab.txt has no token with the id 1"},
      {"a 18446744073709551615\n", "vocab.txt has no token with the id 0"},
      {"<blk> 0\n<blk> 1\n", "vocab.txt names <blk> twice, on lines 1 and 2"},
  };
  for (const auto& [text, message] : cases) {
    auto vocabulary = read_parakeet_vocabulary(text);
    ASSERT_FALSE(vocabulary) << text;
    EXPECT_EQ(vocabulary.error(), message) << text;
  }
}

TEST(ParakeetConfigTest, ReadsWhatTheExportStates) {
  // An expected value of {} stands for the struct's defaults: 128 features, a subsampling of 8 and
  // durations 0 to 4. The text 1.28e2 is accepted because its value is the whole number 128,
  // however it is written.
  const std::pair<std::string, ParakeetModelConfig> cases[] = {
      // The real file's members, and nothing about durations.
      {R"({"model_type": "nemo-conformer-tdt", "features_size": 128, "subsampling_factor": 8})", {}},
      {R"({})", {}},
      {R"({"features_size": null, "durations": null, "other": [1, {}]})", {}},
      {R"({"features_size": 80, "subsampling_factor": 4, "durations": [0, 2, 4]})", {80, 4, {0, 2, 4}}},
      {R"({"features_size": 1.28e2, "durations": [1]})", {128, 8, {1}}},
  };
  for (const auto& [text, expected] : cases) {
    auto config = read_parakeet_config(text);
    ASSERT_TRUE(config) << text << ": " << config.error();
    EXPECT_EQ(*config, expected) << text;
  }
}

TEST(ParakeetConfigTest, RefusesWhatNoModelHolds) {
  // The durations have two kinds of error: one for a list that is empty or no list at all, and one
  // for an entry outside 0 to 100.
  const std::pair<std::string, std::string> cases[] = {
      {"", "config.json isn't JSON: expected a value at byte 0"},
      {"{\"features_size\": 128", "config.json isn't JSON"},
      {"[128, 8]", "config.json isn't a JSON object"},
      {R"({"features_size": 0})", "config.json's \"features_size\" must be a whole number from 1 to 256"},
      {R"({"features_size": 100000})", "config.json's \"features_size\" must be a whole number from 1 to 256"},
      {R"({"features_size": 12.5})", "config.json's \"features_size\" must be a whole number from 1 to 256"},
      {R"({"features_size": "128"})", "config.json's \"features_size\" must be a whole number from 1 to 256"},
      {R"({"subsampling_factor": -8})", "config.json's \"subsampling_factor\" must be a whole number from 1 to 64"},
      {R"({"subsampling_factor": 1e300})", "config.json's \"subsampling_factor\" must be a whole number from 1 to 64"},
      {R"({"durations": []})", "config.json's \"durations\" must be a list of 1 to 64 frame counts"},
      {R"({"durations": 4})", "config.json's \"durations\" must be a list of 1 to 64 frame counts"},
      {R"({"durations": [0, -1]})", "config.json's \"durations\" must be a whole number from 0 to 100"},
      {R"({"durations": [0, 1000]})", "config.json's \"durations\" must be a whole number from 0 to 100"},
  };
  for (const auto& [text, message] : cases) {
    auto config = read_parakeet_config(text);
    ASSERT_FALSE(config) << text;
    // Only the start of the error is compared, since the JSON parser adds its own detail after
    // "config.json isn't JSON". An error shorter than the expected text still fails, because
    // substr stops at its end.
    EXPECT_EQ(config.error().substr(0, message.size()), message) << text;
  }
}

}  // namespace
}  // namespace corvelin
