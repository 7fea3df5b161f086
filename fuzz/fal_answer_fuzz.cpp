// Answers from the generation service are outside input: any bytes as a failed answer's body and headers give a
// classification, never a crash, and the user's key never shows in what a person would read. Any bytes as a
// stored quote give a quote or a decode error, and a quote that reads writes back to one that reads the same.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <variant>

#include "assets/generation/generation_quote.h"
#include "assets/providers/fal/fal_takes.h"
#include "core/json/parse.h"
#include "core/json/writer.h"

namespace {

constexpr std::string_view kKey = "fuzz-key-5f3a9c";

bool shows_key(std::string_view text) { return text.find(kKey) != std::string_view::npos; }

std::string text_of(const corvelin::FalTrouble& trouble) {
  using corvelin::FalTrouble;
  if (const auto* t = std::get_if<FalTrouble::NoCredit>(&trouble.value)) return t->detail;
  if (const auto* t = std::get_if<FalTrouble::ContentFilter>(&trouble.value)) return t->detail;
  if (const auto* t = std::get_if<FalTrouble::TimedOut>(&trouble.value)) return t->detail;
  if (const auto* t = std::get_if<FalTrouble::Other>(&trouble.value)) return t->error.to_string();
  return {};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace corvelin;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const std::int64_t status = size > 0 ? 400 + data[0] % 200 : 500;
  // The key sits inside the body so that the redaction has something to find.
  const std::string body = std::string(bytes) + std::string(kKey);
  net::HeaderFields headers{{"Retry-After", std::string(bytes.substr(0, 16))},
                            {"X-Fal-Error-Type", std::string(bytes.substr(0, 24))}};
  if (shows_key(text_of(fal_trouble(status, body, headers, kKey)))) std::abort();
  if (shows_key(text_of(fal_trouble(status, bytes, {}, kKey)))) std::abort();

  if (auto json = parse_bytes(bytes)) {
    if (auto quote = JsonCodec<GenerationQuote>::read(*json)) {
      (void)GenerationQuote::summary(*quote);
      auto again = parse(to_pretty(JsonCodec<GenerationQuote>::write(*quote)));
      if (!again) std::abort();
      auto reread = JsonCodec<GenerationQuote>::read(*again);
      if (!reread) std::abort();
      if (JsonCodec<GenerationQuote>::write(*reread) != JsonCodec<GenerationQuote>::write(*quote)) std::abort();
    }
  }
  return 0;
}
