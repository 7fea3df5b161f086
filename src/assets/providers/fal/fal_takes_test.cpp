#include "assets/providers/fal/fal_takes.h"

#include <gtest/gtest.h>

namespace corvelin {
namespace {

constexpr std::string_view kTroubleKey = "sk-fal-0123456789";

// The trouble's class and its text, one line: what a table can compare.
std::string trouble_reading(const FalTrouble& trouble) {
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
  const struct {
    std::int64_t status;
    std::string body;
    net::HeaderFields headers;
    std::string expected;
  } cases[] = {
      {401, "{}", {}, "bad key"},
      {403, R"({"detail":"Invalid API key"})", {}, "bad key"},
      {403, R"({"detail":"User is locked. Reason: Exhausted balance."})", {},
       "no credit: User is locked. Reason: Exhausted balance."},
      {402, "", {}, "no credit: "},
      {422, R"({"detail":[{"loc":["body"],"type":"content_policy_violation","categories":["violence","gore"]}]})", {},
       "filter: violence, gore"},
      {400, R"({"detail":"flagged"})", {{"X-Fal-Error-Type", "content_policy_violation"}}, "filter: flagged"},
      {400, R"({"error":{"type":"startup_timeout"},"detail":"slow"})", {}, "timed out: slow"},
      {504, "gateway", {}, "timed out: gateway"},
      {400, R"({"error_type":"client_cancelled"})", {}, "cancelled"},
      {429, "{}", {{"Retry-After", "12"}},
       "other: " + AssetError::rate_limited("fal", 12).to_string()},
      {429, "{}", {{"Retry-After", "soon"}}, "other: " + AssetError::rate_limited("fal", 30).to_string()},
      {429, "{}", {{"Retry-After", "-5"}}, "other: " + AssetError::rate_limited("fal", 30).to_string()},
      {500, "not json at all", {}, "other: " + AssetError::http("fal", 500, "not json at all").to_string()},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(trouble_reading(fal_trouble(c.status, c.body, c.headers, kTroubleKey)), c.expected) << c.status << " " << c.body;
  }
}

TEST(FalTrouble, TheKeyNeverShowsInATroublesText) {
  const std::string body = fmt::format(R"({{"detail":"your balance is locked for key {}"}})", kTroubleKey);
  const std::string text = trouble_reading(fal_trouble(403, body, {}, kTroubleKey));
  EXPECT_EQ(text.find(kTroubleKey), std::string::npos) << text;
  EXPECT_NE(text.find("[redacted]"), std::string::npos) << text;
  EXPECT_EQ(trouble_reading(fal_trouble(500, std::string(kTroubleKey), {}, kTroubleKey)).find(kTroubleKey), std::string::npos);
}

TEST(FalTrouble, UsedUpBalanceText) {
  EXPECT_EQ(fal_no_credit("", "https://fal.example/billing"),
            AssetError::unavailable("fal", "your fal balance is used up. Top up at https://fal.example/billing and "
                                           "try again; nothing more was spent."));
}

}  // namespace
}  // namespace corvelin
