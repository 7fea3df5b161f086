/*
 * Pins down how a failed fal answer is sorted into a FalTrouble, that the API key stays out of its
 * text, which downloaded bytes pass as a result, and how a used-up balance is worded. Two tests
 * are tables whose rows run through one loop and name themselves when they fail. The troubles are
 * compared as single strings made by trouble_reading, so one equality covers both the class and
 * its detail. The file checks write real bytes into a scratch folder, because fal_result_problem
 * takes a path.
 */
#include "assets/providers/fal/fal_takes.h"

#include <fstream>

#include <gtest/gtest.h>

#include "media/io/testing/scratch_folder_test_support.h"

namespace corvelin {
namespace {

constexpr std::string_view kTroubleKey = "sk-fal-0123456789";

// The trouble's class and its text, one line: what a table can compare.
std::string trouble_reading(const FalTrouble& trouble) {
  // A new alternative in FalTrouble needs its own branch here, since the lambda has no fallback
  // return after the last one.
  return std::visit(
      [](const auto& t) -> std::string {
        using T = std::decay_t<decltype(t)>;
        if constexpr (std::is_same_v<T, FalTrouble::BadKey>) return "bad key";
        if constexpr (std::is_same_v<T, FalTrouble::NoCredit>) return "no credit: " + t.detail;
        if constexpr (std::is_same_v<T, FalTrouble::ContentFilter>) return "filter: " + t.detail;
        if constexpr (std::is_same_v<T, FalTrouble::TimedOut>) return "timed out: " + t.detail;
        if constexpr (std::is_same_v<T, FalTrouble::Cancelled>) return "cancelled";
        if constexpr (std::is_same_v<T, FalTrouble::Other>) return "other: " + t.error.to_string();
      },
      trouble.value);
}

TEST(FalTrouble, FailedAnswersAreClassified) {
  // Status alone doesn't settle the class: 403 is a bad key for "Invalid API key" but no credit
  // for "Exhausted balance", and 400 becomes a filter, a timeout or a cancellation depending on a
  // header, error.type or error_type. A 429 takes its wait from Retry-After; "soon" and "-5" both
  // fall back to 30.
  const struct {
    std::int64_t status;
    std::string body;
    net::HeaderFields headers;
    std::string expected;
  } cases[] = {
      {401, "{}", {}, "bad key"},
      {403, R"({"detail":"Invalid API key"})", {}, "bad key"},
      {403,
       R"({"detail":"User is locked. Reason: Exhausted balance."})",
       {},
       "no credit: User is locked. Reason: Exhausted balance."},
      {402, "", {}, "no credit: "},
      {422,
       R"({"detail":[{"loc":["body"],"type":"content_policy_violation","categories":["violence","gore"]}]})",
       {},
       "filter: violence, gore"},
      {400, R"({"detail":"flagged"})", {{"X-Fal-Error-Type", "content_policy_violation"}}, "filter: flagged"},
      {400, R"({"error":{"type":"startup_timeout"},"detail":"slow"})", {}, "timed out: slow"},
      {504, "gateway", {}, "timed out: gateway"},
      {400, R"({"error_type":"client_cancelled"})", {}, "cancelled"},
      {429, "{}", {{"Retry-After", "12"}}, "other: " + AssetError::rate_limited("fal", 12).to_string()},
      {429, "{}", {{"Retry-After", "soon"}}, "other: " + AssetError::rate_limited("fal", 30).to_string()},
      {429, "{}", {{"Retry-After", "-5"}}, "other: " + AssetError::rate_limited("fal", 30).to_string()},
      {500, "not json at all", {}, "other: " + AssetError::http("fal", 500, "not json at all").to_string()},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(trouble_reading(fal_trouble(c.status, c.body, c.headers, kTroubleKey)), c.expected)
        << c.status << " " << c.body;
  }
}

TEST(FalTrouble, TheKeyNeverShowsInATroublesText) {
  // Doubled braces are fmt's escape for literal ones, so only the last {} takes the key.
  const std::string body = fmt::format(R"({{"detail":"your balance is locked for key {}"}})", kTroubleKey);
  const std::string text = trouble_reading(fal_trouble(403, body, {}, kTroubleKey));
  EXPECT_EQ(text.find(kTroubleKey), std::string::npos) << text;
  // Finding the marker shows that the detail was kept and blanked, not simply dropped.
  EXPECT_NE(text.find("[redacted]"), std::string::npos) << text;
  // Here the body isn't JSON and is nothing but the key, so the raw-body path has to redact as
  // well.
  EXPECT_EQ(trouble_reading(fal_trouble(500, std::string(kTroubleKey), {}, kTroubleKey)).find(kTroubleKey),
            std::string::npos);
}

TEST(FalResult, ADownloadedFileMustHoldWhatItsContentTypeSays) {
  testing_support::ScratchFolder folder("fal-result");
  const std::string png = std::string("\x89PNG\r\n\x1a\n", 8) + std::string(32, 'p');
  const std::string jpeg = std::string("\xFF\xD8\xFF\xE0", 4) + std::string(32, 'j');
  // The explicit length of 12 is needed because the bytes begin with NULs, which would otherwise
  // end the string at once. The literal is split after \x18 because the "f" of "ftyp" is a hex
  // digit and would be read into the escape.
  const std::string mp4 = std::string(
                              "\0\0\0\x18"
                              "ftypisom",
                              12) +
                          std::string(32, 'm');
  const std::string gif = "GIF89a" + std::string(32, 'g');
  const std::string page = "<html><body>Access denied</body></html>";
  // A type naming pictures or clips outranks the kind: a png sent as "video/mp4" is refused even
  // for an image request. With no type, or "application/octet-stream", the kind decides, and a gif
  // passes as a clip.
  const struct {
    const char* label;
    std::string bytes;
    std::optional<std::string_view> type;
    AssetKind kind;
    std::optional<std::string> problem;
  } cases[] = {
      {"empty", "", "image/png", AssetKind::image, "the downloaded file is empty"},
      {"png as png", png, "image/png", AssetKind::image, std::nullopt},
      {"jpeg without a type", jpeg, std::nullopt, AssetKind::image, std::nullopt},
      {"jpeg of an odd type", jpeg, "application/octet-stream", AssetKind::image, std::nullopt},
      {"mp4 as mp4", mp4, "video/mp4", AssetKind::video, std::nullopt},
      {"gif for a clip", gif, std::nullopt, AssetKind::video, std::nullopt},
      {"picture said to be a clip", png, "video/mp4", AssetKind::image,
       "the downloaded file isn't a clip (it reads as png)"},
      {"clip said to be a picture", mp4, "image/jpeg", AssetKind::video,
       "the downloaded file isn't a picture (it reads as mp4)"},
      {"an error page", page, "image/jpeg", AssetKind::image,
       "the downloaded file isn't a picture (it reads as unknown)"},
      {"an error page for a clip", page, std::nullopt, AssetKind::video,
       "the downloaded file isn't a clip (it reads as unknown)"},
  };
  for (const auto& c : cases) {
    // Named as a result would be, so the name can't vouch for the bytes.
    const std::filesystem::path file = folder / (std::string(c.label) + ".mp4");
    // The temporary stream closes at the end of this statement, so the bytes are on disk before
    // the check reads them. Binary mode keeps the \r\n in the PNG signature unchanged.
    std::ofstream(file, std::ios::binary) << c.bytes;
    EXPECT_EQ(fal_result_problem(file, c.type, c.kind), c.problem) << c.label;
  }
  // A file that isn't there must also give a problem; its wording is left open.
  EXPECT_NE(fal_result_problem(folder / "missing.png", "image/png", AssetKind::image), std::nullopt);
}

TEST(FalTrouble, UsedUpBalanceText) {
  EXPECT_EQ(fal_no_credit("", "https://fal.example/billing"),
            AssetError::unavailable("fal",
                                    "your fal balance is used up. Top up at https://fal.example/billing and "
                                    "try again; nothing more was spent."));
}

}  // namespace
}  // namespace corvelin
