/*
 * Makes the ids and fingerprints of price quotes, words the price for the person who confirms it,
 * and converts quotes to and from JSON. The summary line is put together from the smaller texts:
 * what is made, the price, and how the price is worked out. Those texts share the currency and
 * number formatting functions, so a change there shows in all of them. Two default answers of the
 * provider interface are defined at the end.
 */
#include "assets/generation/generation_quote.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include <fmt/format.h>

#include "assets/provider/provider_files.h"
#include "core/hash/sha256.h"
#include "core/json/obj.h"
#include "core/json/obj_out.h"
#include "core/json/writer.h"

namespace corvelin {
namespace {

// A missing key and an unreadable date both fail with the key added to the error's path, so the
// caller can tell which field was bad.
Result<Date, DecodeError> date_at(const Obj& o, std::string_view key) {
  const Json* v = o.raw(key);
  if (!v) return unexpected(DecodeError::create(fmt::format("no value for key \"{}\"", key)).at(key));
  auto date = Date::from_fractional_json(*v);
  if (!date) return unexpected(std::move(date).error().at(key));
  return *date;
}

std::string_view noun(AssetKind kind) {
  switch (kind) {
    case AssetKind::music: return "music cue";
    case AssetKind::video: return "clip";
    case AssetKind::image: return "image";
    default: return "sound";
  }
}

// The first digits of a new UUID without its hyphens, lower-cased.
std::string uuid_digits(std::size_t count) {
  // Ten digits reach past the first hyphen of a UUID, which stands after eight, so hyphens have to
  // be skipped. A UUID has 32 digits, the most this can give.
  std::string hex;
  for (char c : new_uuid()) {
    if (c == '-') continue;
    hex += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (hex.size() == count) break;
  }
  return hex;
}

}  // namespace

std::string GenerationQuote::new_id() { return "quote-" + uuid_digits(8); }

std::string new_generation_group_id() { return "gen-" + uuid_digits(10); }

// Keeps 24 of the 64 digits of the SHA-256. The result depends on the exact JSON text, so a change
// in how requests are written changes the fingerprints of equal requests.
std::string GenerationQuote::fingerprint_of(const GenerationRequest& request) {
  return sha256_hex(to_compact(JsonCodec<GenerationRequest>::write(request))).substr(0, 24);
}

std::string GenerationQuote::price_text(const GenerationQuote& quote) {
  return quote.total ? money(quote.currency, *quote.total) : std::string("price unknown");
}

std::string GenerationQuote::what(const GenerationQuote& quote) {
  // Only exactly one take is singular; zero gives "0 clips".
  return fmt::format("{} {}{}", quote.takes, noun(quote.kind), quote.takes == 1 ? "" : "s");
}

std::optional<std::string> GenerationQuote::working(const GenerationQuote& quote) {
  if (!quote.unit || !quote.unit_price) return std::nullopt;
  // The unit is stored in the plural, so "seconds" is cut to "second" and the s is added back
  // where the count needs it.
  std::string singular = *quote.unit;
  while (!singular.empty() && singular.back() == 's') singular.pop_back();
  std::string per_take;
  if (quote.units_per_take) {
    per_take = fmt::format(", {} {}{} each", trim_number(*quote.units_per_take), singular,
                           *quote.units_per_take == 1.0 ? "" : "s");
  }
  // The unit price isn't rounded to cents: 0.0025 shows as "$0.0025", where money() would say
  // "$0.01".
  return fmt::format("{}{} per {}{}", symbol(quote.currency), trim_number(*quote.unit_price), singular, per_take);
}

std::string GenerationQuote::summary(const GenerationQuote& quote) {
  std::string text = fmt::format("{} with {}: {}", what(quote), quote.model_name, price_text(quote));
  // The working explains a total, so it is left out when there is none, even if the unit price is
  // known.
  if (quote.total) {
    if (auto how = working(quote)) text += fmt::format(" ({})", *how);
  }
  if (quote.why_unknown) text += fmt::format(". {}", *quote.why_unknown);
  return text;
}

// Codes are matched exactly, so "usd" is treated as an unknown currency and gives "usd ".
std::string symbol(std::string_view currency) {
  if (currency == "USD") return "$";
  if (currency == "EUR") return "€";
  if (currency == "GBP") return "£";
  return fmt::format("{} ", currency);
}

// The tiny subtraction, in cents, absorbs floating-point noise: 0.1 + 0.2 is slightly more than 30
// cents and would otherwise round up to 0.31. A real fraction still rounds up, so 0.123 gives
// 0.13. An amount of 0 ends as plain zero, not "-0.00".
std::string money(std::string_view currency, double amount) {
  // NaN and negative amounts both end at zero: std::max keeps its first argument when the second is NaN.
  const double cents = std::max(0.0, std::ceil(amount * 100 - 1e-9));
  return fmt::format("{}{:.2f}", symbol(currency), cents / 100);
}

std::string trim_number(double value) {
  std::string text = fmt::format("{:.4f}", value);
  // Zeros are only dropped after a point: "100.0000" becomes "100." and then "100". Texts such as
  // "inf" have no point and stay as they are.
  if (text.find('.') != std::string::npos) {
    while (!text.empty() && text.back() == '0') text.pop_back();
    if (!text.empty() && text.back() == '.') text.pop_back();
  }
  // A tiny negative such as -0.00001 is formatted as "-0.0000" and trimmed to "-0".
  if (text == "-0") text = "0";
  return text;
}

// The keys are read in the order below, which decides the error reported when several are bad.
Result<GenerationQuote, DecodeError> JsonCodec<GenerationQuote>::read(const Json& j) {
  const Obj o = TRY(Obj::of(j));
  GenerationQuote q;
  q.id = TRY(o.req<std::string>("id"));
  q.provider = TRY(o.req<std::string>("provider"));
  q.model = TRY(o.req<std::string>("model"));
  q.model_name = TRY(o.req<std::string>("modelName"));
  q.kind = TRY(o.req<AssetKind>("kind"));
  q.takes = TRY(o.req<std::int64_t>("takes"));
  q.unit = TRY(o.opt<std::string>("unit"));
  q.unit_price = TRY(o.opt<double>("unitPrice"));
  q.units_per_take = TRY(o.opt<double>("unitsPerTake"));
  q.currency = TRY(o.req<std::string>("currency"));
  q.total = TRY(o.opt<double>("total"));
  q.why_unknown = TRY(o.opt<std::string>("whyUnknown"));
  q.request = TRY(o.req<GenerationRequest>("request"));
  // Taken as stored: it isn't compared with the fingerprint of the request just read, nor is the
  // expiry checked against the lifetime.
  q.fingerprint = TRY(o.req<std::string>("fingerprint"));
  q.made_at = TRY(date_at(o, "madeAt"));
  q.expires_at = TRY(date_at(o, "expiresAt"));
  return q;
}

Json JsonCodec<GenerationQuote>::write(const GenerationQuote& q) {
  return Json::from(ObjOut()
                        .put("id", q.id)
                        .put("provider", q.provider)
                        .put("model", q.model)
                        .put("modelName", q.model_name)
                        .put("kind", q.kind)
                        .put("takes", q.takes)
                        .put_opt("unit", q.unit)
                        .put_opt("unitPrice", q.unit_price)
                        .put_opt("unitsPerTake", q.units_per_take)
                        .put("currency", q.currency)
                        .put_opt("total", q.total)
                        .put_opt("whyUnknown", q.why_unknown)
                        .put("request", q.request)
                        .put("fingerprint", q.fingerprint)
                        .put_json("madeAt", q.made_at.to_fractional_json())
                        .put_json("expiresAt", q.expires_at.to_fractional_json()));
}

// The interface's default answers for providers that don't charge live here, beside the records they return,
// so that the provider interface needs only their declarations.
Result<GenerationQuote, AssetError> AssetProvider::quote(const GenerationRequest&) const {
  // A provider without its own quote fails with its display name in the error, so the caller never
  // mistakes this for a price of zero.
  return unexpected(AssetError::unsupported(fmt::format("{} doesn't price its generations", display_name())));
}

// An empty list means no take has progress to report.
std::vector<TakeProgress> AssetProvider::generation_progress() const { return {}; }

}  // namespace corvelin
