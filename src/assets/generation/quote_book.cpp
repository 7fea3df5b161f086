/*
 * Keeps price quotes on disk and lets a quote be spent once. An ID becomes a path through one
 * check that saving, reading and spending share. A save writes the quote as JSON and then sweeps
 * the folder; a spend reads it back, tests it against the caller's provider, request, clock and
 * confirmed price, and last of all creates a marker file beside it. The marker's existence is the
 * whole record of a spend, so that step has to stay behind the checks that can refuse.
 */
#include "assets/generation/quote_book.h"

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <system_error>

#include <fmt/format.h>

#include "assets/provider/provider_files.h"
#include "core/files/read_whole_file.h"
#include "core/json/parse.h"
#include "core/json/writer.h"

namespace corvelin {
namespace {

constexpr std::string_view kPrefix = "quote-";
// Has to stay well above a quote's lifetime: the sweep takes markers as well as quotes, and
// neither may go while the quote could still be spent.
constexpr double kSweepAgeSeconds = 86'400;
// A quote is a few kilobytes; the cap only keeps a hand-edited giant from being read whole.
constexpr std::size_t kQuoteFileCap = 64u << 20;

bool is_ascii_alnum(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

// The dot is added by replace_extension: "quote-ab.json" gives "quote-ab.spent".
std::filesystem::path marker_of(std::filesystem::path file) { return file.replace_extension("spent"); }

// Old quotes and markers go; whatever can't be read or removed stays, and the save it follows still succeeds.
void sweep(const std::filesystem::path& folder) {
  std::error_code ec;
  std::filesystem::directory_iterator it(folder, ec);
  if (ec) return;
  const auto now = std::filesystem::file_time_type::clock::now();
  const auto day = std::chrono::duration_cast<std::filesystem::file_time_type::duration>(
      std::chrono::duration<double>(kSweepAgeSeconds));
  for (; it != std::filesystem::directory_iterator(); it.increment(ec)) {
    if (ec) return;
    std::error_code entry_ec;
    const auto changed = it->last_write_time(entry_ec);
    // An entry dated in the future, as after a clock change, has no usable age and stays.
    if (entry_ec || changed > now) continue;
    if (now - changed > day) std::filesystem::remove(it->path(), entry_ec);
  }
}

AssetError spent_already(std::string_view id) {
  return AssetError::invalid(fmt::format("Quote {} has been spent already. Ask for a new quote to make more.", id));
}

// Half a cent of slack absorbs rounding, so 2.004 confirms 2.0. Beyond that the two amounts must
// print alike: 0.13 is 0.007 away from 0.123 but confirms it, because both are shown as the same
// price. Needs a quote whose total is set.
bool price_matches(const GenerationQuote& quote, double confirmed) {
  const double total = *quote.total;
  if (std::fabs(confirmed - total) < 0.005) return true;
  return money(quote.currency, confirmed) == money(quote.currency, total);
}

}  // namespace

std::optional<std::filesystem::path> QuoteBook::file(std::string_view id) const {
  // The lower bound is the bare prefix, six bytes; the upper one leaves 26 characters after it.
  // With letters and digits alone after the prefix, no separator, dot or NUL can reach the path.
  if (id.size() < 6 || id.size() > 32 || id.substr(0, kPrefix.size()) != kPrefix) return std::nullopt;
  for (char c : id.substr(kPrefix.size())) {
    if (!is_ascii_alnum(c)) return std::nullopt;
  }
  return folder / fmt::format("{}.json", id);
}

Result<void, AssetError> QuoteBook::save(const GenerationQuote& quote) const {
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (ec) return unexpected(AssetError::invalid(fmt::format("Couldn't keep the quote: {}", ec.message())));
  const auto path = file(quote.id);
  if (!path) return unexpected(AssetError::invalid(fmt::format("{} isn't a quote ID", quote.id)));
  auto written = write_atomic(*path, to_pretty(JsonCodec<GenerationQuote>::write(quote)));
  if (!written) {
    return unexpected(AssetError::invalid(fmt::format("Couldn't keep the quote: {}", written.error().message())));
  }
  // Runs after the write, so the file just saved is too young to be taken.
  sweep(folder);
  return {};
}

// Looks at neither the marker nor the expiry, so a spent or expired quote still reads back until
// it is swept.
std::optional<GenerationQuote> QuoteBook::quote(std::string_view id) const {
  const auto path = file(id);
  if (!path) return std::nullopt;
  auto bytes = read_file_within(*path, kQuoteFileCap);
  if (!bytes) return std::nullopt;
  auto json = parse(*bytes);
  if (!json) return std::nullopt;
  auto read = JsonCodec<GenerationQuote>::read(*json);
  if (!read) return std::nullopt;
  return std::move(read).value();
}

bool QuoteBook::is_spent(std::string_view id) const {
  const auto path = file(id);
  if (!path) return false;
  std::error_code ec;
  return std::filesystem::exists(marker_of(*path), ec);
}

Result<GenerationQuote, AssetError> QuoteBook::spend(const QuoteConfirmation& confirmation, std::string_view provider,
                                                     const GenerationRequest& request, Date now) const {
  const std::string& id = confirmation.quote_id;
  auto found = quote(id);
  if (!found) {
    return unexpected(AssetError::invalid(
        fmt::format("There's no quote {}. Ask for a quote first (assets_quote) and confirm the price it gives.", id)));
  }
  const GenerationQuote& q = *found;
  if (q.provider != provider) {
    return unexpected(AssetError::invalid(fmt::format("Quote {} is for {}, not {}.", id, q.provider, provider)));
  }
  // Comes before the expiry check, so a quote that was spent and has since run out is reported as
  // spent.
  if (is_spent(id)) return unexpected(spent_already(id));
  // The expiry instant itself is already too late.
  if (now >= q.expires_at) {
    return unexpected(AssetError::invalid(
        fmt::format("Quote {} ran out (quotes last {} minutes). Ask for a new one; nothing was spent.", id,
                    static_cast<int>(GenerationQuote::kLifetimeSeconds / 60))));
  }
  if (GenerationQuote::fingerprint_of(request) != q.fingerprint) {
    return unexpected(AssetError::invalid(
        fmt::format("Quote {} was for a different request (prompt, model, takes or size changed). Ask for a quote "
                    "for this one; nothing was spent.",
                    id)));
  }
  // A known total, zero included, needs a matching price, and accepting an unknown price doesn't
  // replace it. With no total, a confirmed price counts for nothing and the acceptance flag
  // decides.
  if (q.total) {
    if (!confirmation.price || !price_matches(q, *confirmation.price)) {
      return unexpected(
          AssetError::invalid(fmt::format("Confirm the quoted price to spend it: quote {} costs {}. Nothing was spent.",
                                          id, GenerationQuote::price_text(q))));
    }
  } else if (!confirmation.accept_unknown_price) {
    return unexpected(AssetError::invalid(
        fmt::format("Quote {}'s price is unknown ({}). Spending it needs the person to accept an unknown price. "
                    "Nothing was spent.",
                    id, q.why_unknown.value_or("the price list couldn't be read"))));
  }
  // Only one exclusive creation of the marker can succeed, whichever thread or process races for it.
  const int fd = ::open(marker_of(*file(id)).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) return unexpected(spent_already(id));
  ::close(fd);
  return q;
}

}  // namespace corvelin
