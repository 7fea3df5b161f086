/*
 * Makes pictures and clips through fal's queue on the person's own key, and prices them first.
 * quote normalises a request, looks up the model's price and works out a total; generate
 * normalises again, submits one job per take, polls them in rounds and hands finished answers to
 * read_take, which downloads the file and builds the asset. Requests that carry the key go through
 * call, which checks the address before attaching it. The rejected key, the price cache and the
 * progress list each have their own lock, and a cancel flag is read between steps.
 */
#include "assets/providers/fal/fal_provider.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <thread>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "assets/keys/stored_key.h"
#include "assets/provider/provider_files.h"
#include "assets/providers/fal/fal_takes.h"
#include "core/json/obj_out.h"
#include "core/json/writer.h"
#include "core/text/unicode_text.h"

namespace corvelin {
namespace {

// Scheme and host are held in lower case and the port is filled in where the scheme implies one,
// so two spellings of the same origin compare equal. The path keeps its case and carries the query
// and fragment with it.
struct AddressParts {
  std::string scheme;
  std::string host;
  std::string port;
  std::string path;
};

// Scheme, host, port and path of an absolute address; none for anything that isn't plainly one, including
// an authority with user information ("https://queue.host@elsewhere/").
std::optional<AddressParts> parts_of(std::string_view address) {
  const auto colon = address.find("://");
  if (colon == std::string_view::npos || colon == 0) return std::nullopt;
  AddressParts parts;
  parts.scheme = to_lower(address.substr(0, colon));
  std::string_view rest = address.substr(colon + 3);
  // The authority ends at the first slash, question mark or hash, whichever comes first; the
  // checks below look only at that part.
  const auto authority_end = rest.find_first_of("/?#");
  std::string_view authority = rest.substr(0, authority_end);
  if (authority.empty() || authority.find('@') != std::string_view::npos) return std::nullopt;
  // Blanks, control characters and backslashes are refused, since URL readers disagree about where
  // a host containing them ends.
  for (char c : authority) {
    if (static_cast<unsigned char>(c) <= ' ' || c == '\\') return std::nullopt;
  }
  std::string_view port;
  // An IPv6 host has colons of its own, so the port is looked for only after the closing bracket.
  // The brackets stay part of the host.
  if (authority.front() == '[') {
    const auto close = authority.find(']');
    if (close == std::string_view::npos) return std::nullopt;
    if (close + 1 < authority.size()) {
      if (authority[close + 1] != ':') return std::nullopt;
      port = authority.substr(close + 2);
    }
    authority = authority.substr(0, close + 1);
  } else if (const auto p = authority.find(':'); p != std::string_view::npos) {
    port = authority.substr(p + 1);
    authority = authority.substr(0, p);
  }
  parts.host = to_lower(authority);
  // An explicit 443 on https and no port at all give the same value. Other schemes without a port
  // get an empty one.
  parts.port = port.empty() ? (parts.scheme == "https"  ? "443"
                               : parts.scheme == "http" ? "80"
                                                        : "")
                            : std::string(port);
  // An address that stops at the host gets "/", and one that goes straight to a query gets a slash
  // put in front. The path is therefore never empty, which address_is_under relies on when it
  // looks at the last character.
  parts.path = authority_end == std::string_view::npos ? "/" : std::string(rest.substr(authority_end));
  if (parts.path.front() != '/') parts.path.insert(0, "/");
  return parts;
}

ProviderRules fal_rules(const FalAddresses& addresses) {
  ProviderRules rules;
  rules.window = 60;
  rules.cache_lifetime = 300;
  rules.notes = {
      "On your own fal key: every take is paid to fal, from your balance.",
      "The price is shown and confirmed before anything is made; a refusal spends nothing.",
      "Pictures and clips for backgrounds, B-roll and graphics only: nothing shows or restyles you.",
      fmt::format("Each model has its own licence; fal's terms are at {}.", addresses.terms_page()),
  };
  return rules;
}

std::string without_scheme(std::string_view address) {
  const auto at = address.find("://");
  return std::string(at == std::string_view::npos ? address : address.substr(at + 3));
}

}  // namespace

// The base's path must end in a slash, or the answer is false for every address. With that slash
// the prefix test stops at a whole segment: "/queue/" takes "/queue/a" but not "/queue-b/a". An
// address that can't be split also gives false.
bool address_is_under(std::string_view address, std::string_view base) {
  const auto a = parts_of(address);
  const auto b = parts_of(base);
  if (!a || !b || b->path.back() != '/') return false;
  return a->scheme == b->scheme && a->host == b->host && a->port == b->port &&
         a->path.compare(0, b->path.size(), b->path) == 0;
}

std::shared_ptr<FalProvider> FalProvider::create(const ProviderEnvironment& environment, FalTiming timing,
                                                 FalAddresses addresses, ProviderPacing pacing) {
  return std::make_shared<FalProvider>(environment, timing, std::move(addresses), std::move(pacing));
}

// Puts the three bases under one root, which is passed without a trailing slash. The slash added
// to each is needed by address_is_under and by the places that append a path directly.
FalAddresses FalAddresses::at(std::string_view base) {
  const std::string root(base);
  return {root + "/queue/", root + "/api/", root + "/"};
}

std::shared_ptr<FalProvider> FalProvider::with_timing(const ProviderEnvironment& environment, double poll_interval,
                                                      double picture_limit, double clip_limit) {
  FalTiming timing;
  timing.poll_interval = poll_interval;
  timing.image_limit = picture_limit;
  timing.video_limit = clip_limit;
  return create(environment, std::move(timing));
}

// Members are initialised in the order the class declares them, not the order written here. rules_
// must come before http_, which takes it, and addresses_ must come after rules_, because it moves
// from the argument that fal_rules reads.
FalProvider::FalProvider(const ProviderEnvironment& environment, FalTiming timing, FalAddresses addresses,
                         ProviderPacing pacing)
    : rules_(fal_rules(addresses)),
      http_(std::make_unique<ProviderHTTP>("fal", rules_, environment, std::move(pacing))),
      transport_(environment.transport),
      secrets_(environment.secrets),
      clock_(environment.clock ? environment.clock : Date::clock()),
      timing_(timing),
      addresses_(std::move(addresses)) {}

// A missing secret store ends in the same answer as a missing key. The key is read afresh on each
// call, so a newly saved one counts from the next request.
Result<std::string, AssetError> FalProvider::require_key() const {
  std::optional<std::string> key;
  if (secrets_) key = secret_moving_from(*secrets_, kKeyItem, kOlderKeyItem);
  if (!key) {
    return unexpected(AssetError::unavailable(
        "fal",
        "add your fal key first (Media > Generated in the library). You pay fal for each take from your own balance."));
  }
  return *key;
}

// Clears the mark only if it belongs to this very key. A late success with an earlier key leaves
// the rejection of a newer one in place.
void FalProvider::key_works(std::string_view key) const {
  std::lock_guard lock(key_lock_);
  if (rejected_key_ == key) rejected_key_.reset();
}

// Does two things: remembers the key so that status can report it, and returns the error for the
// caller to pass on. The lock covers only the assignment.
AssetError FalProvider::bad_key(std::string_view key) const {
  {
    std::lock_guard lock(key_lock_);
    rejected_key_ = std::string(key);
  }
  return AssetError::refused("fal", fmt::format("fal didn't accept the key. Check it ({}) and save it again.",
                                                without_scheme(addresses_.keys_page())));
}

// Asks fal nothing. Ready means that a key is saved and isn't the one last refused, so saving a
// different key leaves KeyRejected at once, before the new key has been tried.
ProviderStatus FalProvider::status() const {
  auto key = require_key();
  if (!key) {
    return ProviderStatus{ProviderStatus::Kind::NeedsKey,
                          "Add your fal key (Media > Generated in the library) to make pictures and clips. You pay "
                          "fal for each take, after confirming its price."};
  }
  {
    std::lock_guard lock(key_lock_);
    if (rejected_key_ == *key) {
      return ProviderStatus{ProviderStatus::Kind::KeyRejected,
                            "fal didn't accept the saved key. Check it and save it again."};
    }
  }
  return ProviderStatus{ProviderStatus::Kind::Ready, std::nullopt};
}

Result<FetchedOriginal, AssetError> FalProvider::fetch_original(const Asset& asset,
                                                                const std::filesystem::path&) const {
  return unexpected(
      AssetError::unsupported(fmt::format("{} was generated; its file can't be downloaded again.", asset.name)));
}

// Works from what read_take stored in the asset's remote map under "model" and "modelName", so
// those names must stay the same in both places. Without a stored name the model ID stands in for
// it.
Result<AssetLicence, AssetError> FalProvider::licence(const Asset& asset) const {
  const auto model_at = asset.remote.find("model");
  const std::string model = model_at == asset.remote.end() ? std::string() : model_at->second;
  const auto name_at = asset.remote.find("modelName");
  const std::string model_name = name_at == asset.remote.end() ? model : name_at->second;
  const auto known = FalModel::known(model);
  const std::string_view note = known ? known->note : FalModel::kUnknownModelNote;
  const std::string page = addresses_.website + "models/" + model;
  AssetLicence licence;
  licence.name = fmt::format("{} on fal", model_name);
  licence.licence_class = LicenceClass::aiGenerated;
  licence.url = page;
  licence.source_url = page;
  licence.text = fmt::format("Made with {} through fal on the person's own key. {} fal's terms: {}", model_name, note,
                             addresses_.terms_page());
  licence.notes = fmt::format(
      "Commercial use follows the model's licence and fal's terms ({}); fal doesn't promise outputs are original.",
      addresses_.terms_page());
  licence.captured_at = clock_();
  return licence;
}

// A request that breaks a rule comes back unchanged, because there is no way to return an error
// here. quote and generate normalise again and report it.
GenerationRequest FalProvider::normalise_generation(const GenerationRequest& request) const {
  auto normalised = fal_normalised(request);
  return normalised ? *normalised : request;
}

// Returns the answer whatever its status code, so each caller has to check the status itself. An
// error from here means that the request was stopped beforehand or that the transport failed.
Result<net::DataAnswer, AssetError> FalProvider::call(std::string_view method, std::string_view address,
                                                      const std::optional<Json>& body, std::string_view key) const {
  // Comes before the key is put into a header, because an address may have been taken from an
  // answer rather than built here.
  if (!address_is_under(address, addresses_.queue) && !address_is_under(address, addresses_.platform)) {
    return unexpected(AssetError::invalid(
        fmt::format("fal answered with an address that isn't fal's API ({}); the key isn't sent there.", address)));
  }
  TRY(http_->privacy(address));
  net::URLRequest request = net::URLRequest::make(std::string(address));
  request.http_method = std::string(method);
  request.set_value(fmt::format("Key {}", key), "Authorization");
  if (body) {
    request.http_body = to_compact(*body);
    request.set_value("application/json", "Content-Type");
  }
  request.timeout_interval = kRequestTimeout;
  if (!transport_) return unexpected(AssetError::network("fal", "no transport"));
  auto answer = transport_->data(request);
  if (!answer) {
    // The transport's message may quote the request, so it is redacted with the key before it goes
    // further. What isn't a network error must hold an AssetError, or std::get throws.
    if (auto* network = std::get_if<TransportError::Network>(&answer.error().value)) {
      return unexpected(AssetError::network("fal", fal_redacted(network->message, key)));
    }
    return unexpected(std::get<AssetError>(answer.error().value));
  }
  return std::move(answer).value();
}

// Has three outcomes. A price, or a text saying why there is none, both let quote go on; an error
// stops it, and is kept for a refused key or an empty balance. Only prices are cached, so a failed
// lookup is tried again next time.
Result<std::variant<FalPrice, std::string>, AssetError> FalProvider::price_of(const std::string& model,
                                                                              const std::string& key, Date now) const {
  using Answer = std::variant<FalPrice, std::string>;
  // The key is part of the cache entry as a hash, so a price read with one key isn't shown for
  // another and the key itself isn't kept in the map.
  const auto cache_key = std::make_pair(key_hash(key), model);
  {
    // The lock is dropped before the request goes out, so a slow answer doesn't block other
    // lookups. Two callers may then both fetch, and the later one overwrites the entry.
    std::lock_guard lock(price_lock_);
    const auto found = prices_.find(cache_key);
    if (found != prices_.end() && now.seconds - found->second.fetched.seconds < kPriceLifetime) {
      return Answer(found->second.price);
    }
  }
  const std::string address = fmt::format("{}v1/models/pricing?endpoint_id={}", addresses_.platform, percent(model));
  auto answer = call("GET", address, std::nullopt, key);
  if (!answer) return Answer(fmt::format("fal's price list couldn't be read ({})", answer.error().to_string()));
  const std::int64_t status = answer->response.status_code;
  if (status < 200 || status > 299) {
    FalTrouble trouble = fal_trouble(status, answer->body, answer->response.headers, key);
    if (std::holds_alternative<FalTrouble::BadKey>(trouble.value)) return unexpected(bad_key(key));
    if (auto* credit = std::get_if<FalTrouble::NoCredit>(&trouble.value)) {
      return unexpected(fal_no_credit(credit->detail, addresses_.billing_page()));
    }
    if (status == 404) return Answer(fmt::format("fal's price list has no entry for {}: check the model ID", model));
    return Answer(fmt::format("fal's price list couldn't be read (HTTP {}: {})", status,
                              fal_redacted(ProviderHTTP::message(answer->body), key)));
  }
  // A 2xx status shows that the key was accepted, whatever the body turns out to hold, so the mark
  // is cleared before parsing.
  key_works(key);
  const Answer no_price = fmt::format("fal's price list has no price for {}", model);
  auto json = parse_bytes(answer->body);
  if (!json || !json->as_object()) return no_price;
  const Json* prices = json->as_object()->find("prices");
  const Array* list = prices ? prices->as_array() : nullptr;
  if (!list || list->empty()) return no_price;
  // Starts at the first entry and moves to the one whose endpoint_id equals the model; if none
  // does, the first entry stays.
  const Json* entry = &list->front();
  for (const Json& candidate : *list) {
    const Object* object = candidate.as_object();
    const Json* endpoint = object ? object->find("endpoint_id") : nullptr;
    if (endpoint && endpoint->as_string() && *endpoint->as_string() == model) {
      entry = &candidate;
      break;
    }
  }
  const Object* object = entry->as_object();
  const auto unit_price = number_of(*entry, "unit_price");
  const Json* unit = object ? object->find("unit") : nullptr;
  if (!unit_price || !unit || !unit->as_string()) return no_price;
  // The unit and its price are required, while the currency keeps its default of USD when the
  // entry names none.
  FalPrice price;
  price.unit = *unit->as_string();
  price.unit_price = *unit_price;
  if (const Json* currency = object->find("currency"); currency && currency->as_string()) {
    price.currency = *currency->as_string();
  }
  {
    std::lock_guard lock(price_lock_);
    // Stamped with the time after the answer arrived, not with the caller's now, so the lifetime
    // runs from when the price was received.
    prices_[cache_key] = CachedPrice{clock_(), price};
  }
  return Answer(price);
}

// Checks the request before looking for a key, so a bad request is reported as such even when no
// key is saved. The quote holds the normalised request, and its fingerprint is taken from that
// form.
Result<GenerationQuote, AssetError> FalProvider::quote(const GenerationRequest& asked) const {
  const GenerationRequest request = TRY(fal_normalised(asked));
  const std::string key = TRY(require_key());
  const auto known = FalModel::known(*request.model);

  GenerationQuote q;
  q.id = GenerationQuote::new_id();
  q.provider = std::string(kId);
  q.model = *request.model;
  q.model_name = known ? std::string(known->name) : *request.model;
  q.kind = request.kind;
  q.takes = request.variations;
  q.currency = "USD";
  q.request = request;
  q.fingerprint = GenerationQuote::fingerprint_of(request);
  q.made_at = clock_();
  q.expires_at = Date{q.made_at.seconds + GenerationQuote::kLifetimeSeconds};

  auto priced = TRY(price_of(q.model, key, q.made_at));
  // Still a successful quote: it has no total, and why_unknown says what is missing.
  if (auto* why = std::get_if<std::string>(&priced)) {
    q.why_unknown = *why;
    return q;
  }
  const FalPrice& price = std::get<FalPrice>(priced);
  q.currency = price.currency;
  q.unit = price.unit;
  q.unit_price = price.unit_price;
  if (auto units = fal_units_per_take(request, price.unit)) {
    q.units_per_take = *units;
    // Units times price times takes: a 6 second clip at 0.25 a second, made twice, comes to 6 x
    // 0.25 x 2 = 3.
    q.total = *units * price.unit_price * static_cast<double>(q.takes);
  } else {
    // The unit price is known but the number of units isn't, as with a price per token. The quote
    // keeps the unit and its price and leaves the total out.
    q.why_unknown = fmt::format("fal prices {} per {} ({}), which can't be worked out ahead", q.model_name, price.unit,
                                money(price.currency, price.unit_price));
  }
  return q;
}

// Hands out a copy made under the lock, so the caller can read it while generate goes on changing
// the list.
std::vector<TakeProgress> FalProvider::generation_progress() const {
  std::lock_guard lock(progress_lock_);
  return progress_;
}

// Only raises the flag. generate looks at it before each submission and after each polling round,
// so a request already under way runs to its end first.
void FalProvider::cancel_generation() const { cancel_requested_.store(true); }

}  // namespace corvelin

namespace corvelin {
namespace {

// Halves go away from zero, so 2.5 becomes 3. The cast is defined only for values that fit, which
// is why read_take first tests sizes against 1e9; NaN fails that test too.
std::int64_t nearest_whole(double value) { return static_cast<std::int64_t>(std::round(value)); }

bool answered_ok(std::int64_t status) { return status >= 200 && status <= 299; }

// Gives null when the value isn't an object, the member is missing or it isn't a string. The
// result points into the JSON, which has to outlive it.
const CompactString* fal_string_member(const Json& json, std::string_view key) {
  const Object* object = json.as_object();
  const Json* member = object ? object->find(key) : nullptr;
  return member ? member->as_string() : nullptr;
}

// A finite whole number without a fraction, anything else in its shortest decimal text.
std::string requested_seconds_text(double value) {
  // The limit lies just under 2 to the power 53, up to which a double holds every whole number
  // exactly. 5.0 gives "5" and 1.0625 stays "1.0625".
  if (std::isfinite(value) && value == std::floor(value) && std::fabs(value) < 9e15) {
    return fmt::format("{}", static_cast<std::int64_t>(value));
  }
  return fmt::format("{}", value);
}

std::string take_title(std::string_view prompt) {
  std::vector<std::string_view> words;
  std::size_t at = 0;
  std::size_t count = 0;
  // Keeps the first six words but counts them all, so the ellipsis appears only when something was
  // left out. "a slow pan over a harbour at dawn" becomes "a slow pan over a harbour" with an
  // ellipsis, and runs of blanks shrink to one space.
  while (at < prompt.size()) {
    while (at < prompt.size() && std::isspace(static_cast<unsigned char>(prompt[at]))) ++at;
    const std::size_t start = at;
    while (at < prompt.size() && !std::isspace(static_cast<unsigned char>(prompt[at]))) ++at;
    if (at > start) {
      ++count;
      if (words.size() < 6) words.push_back(prompt.substr(start, at - start));
    }
  }
  if (words.empty()) return "Generated";
  return fmt::format("{}{}", fmt::join(words, " "), count > 6 ? "\u2026" : "");
}

// Keeps the first two parts of the ID: "fal-ai/flux/dev" gives "fal-ai/flux". An ID with fewer
// than two slashes comes back whole. Submissions use the full ID; the addresses built for a
// request use this form.
std::string app_path(std::string_view model) {
  const auto first = model.find('/');
  if (first == std::string_view::npos) return std::string(model);
  const auto second = model.find('/', first + 1);
  return std::string(model.substr(0, second));
}

// The stated content type wins over the address. For a type not listed here, the address decides,
// with mp4 or jpg as the fallback for the kind.
std::string take_extension(const Json& description, std::string_view address, AssetKind kind) {
  if (const auto* type = fal_string_member(description, "content_type")) {
    if (*type == "image/jpeg") return "jpg";
    if (*type == "image/webp") return "webp";
    if (*type == "image/png") return "png";
    if (*type == "video/mp4") return "mp4";
  }
  return ProviderFiles::ext(address, kind == AssetKind::video ? "mp4" : "jpg");
}

}  // namespace

// The index counts from 0, unlike take numbers, which count from 1. Fallback values cover a
// request that wasn't normalised.
Json FalProvider::input(const GenerationRequest& request, std::int64_t index) {
  ObjOut body;
  body.put("prompt", request.prompt);
  const auto model = FalModel::known(request.model.value_or(""));
  const std::string shape = request.aspect_ratio.value_or("16:9");
  if (request.kind == AssetKind::image) {
    body.put_json(
        "image_size",
        Json::from(ObjOut().put("width", request.width.value_or(1920)).put("height", request.height.value_or(1080))));
    // Every take is a submission of its own, so each must yield a single picture.
    if (model && model->family == FalFamily::FluxDev) body.put("num_images", std::int64_t{1});
    if (!model) body.put("aspect_ratio", shape);
  } else {
    const double d = request.duration.value_or(5);
    // The same length is written differently for each family: 8 seconds is the number 8 for Kling,
    // the text "8s" for Veo and 8 x 16 = 128 frames for Wan. An unknown model gets the plain
    // number of seconds.
    if (!model) {
      body.put("duration", d);
    } else if (model->family == FalFamily::Kling) {
      body.put("duration", nearest_whole(d));
    } else if (model->family == FalFamily::Veo) {
      body.put("duration", fmt::format("{}s", nearest_whole(d)));
    } else if (model->family == FalFamily::Wan) {
      body.put("num_frames", nearest_whole(d * 16));
    }
    body.put("aspect_ratio", shape);
  }
  body.put_opt("negative_prompt", request.negative_prompt);
  // Spreads the takes over neighbouring seeds so that they differ but can be repeated: seed 41
  // gives 41, 42 and 43. generate records the same sum in FalPending.
  if (request.seed) body.put("seed", *request.seed + index);
  return Json::from(std::move(body));
}

void FalProvider::set_stage(std::int64_t take, TakeStage stage, std::optional<std::int64_t> position) const {
  std::lock_guard lock(progress_lock_);
  for (TakeProgress& p : progress_) {
    if (p.take != take) continue;
    p.stage = stage;
    // A queue position is dropped as soon as the take leaves the queue, even if the caller passes
    // one.
    p.position = stage == TakeStage::Queued ? position : std::nullopt;
  }
}

// Turns a trouble into the error for one take. The BadKey branch also marks the key as rejected
// through bad_key, so calling this isn't free of side effects. Key, credit and other errors carry
// no take label.
AssetError FalProvider::take_error(const FalTrouble& trouble, std::int64_t take, std::int64_t takes,
                                   std::string_view key) const {
  const std::string label = fmt::format("Take {} of {}", take, takes);
  return std::visit(
      [&](const auto& t) -> AssetError {
        using T = std::decay_t<decltype(t)>;
        if constexpr (std::is_same_v<T, FalTrouble::BadKey>) {
          return bad_key(key);
        } else if constexpr (std::is_same_v<T, FalTrouble::NoCredit>) {
          return fal_no_credit(t.detail, addresses_.billing_page());
        } else if constexpr (std::is_same_v<T, FalTrouble::ContentFilter>) {
          return AssetError::invalid(fmt::format(
              "{}: fal's content filter refused the prompt ({}). Change the prompt and ask for a new quote.", label,
              t.detail));
        } else if constexpr (std::is_same_v<T, FalTrouble::TimedOut>) {
          return AssetError::invalid(fmt::format("{} timed out on fal{}.", label,
                                                 t.detail.empty() ? std::string() : fmt::format(" ({})", t.detail)));
        } else if constexpr (std::is_same_v<T, FalTrouble::Cancelled>) {
          return AssetError::invalid(fmt::format("{} was cancelled.", label));
        } else {
          return t.error;
        }
      },
      trouble.value);
}

// Takes the raw answer, failures included, so generate has one place to turn a response into a
// file or an error. Marking a failed take is left to the caller; only Downloading and Done are set
// here.
Result<FetchedOriginal, AssetError> FalProvider::read_take(const Result<net::DataAnswer, AssetError>& answer,
                                                           const GenerationRequest& request, const FalPending& pending,
                                                           std::int64_t takes, const std::string& group,
                                                           const std::filesystem::path& staging,
                                                           std::string_view key) const {
  if (!answer) return unexpected(answer.error());
  const std::int64_t status = answer->response.status_code;
  if (!answered_ok(status)) {
    return unexpected(
        take_error(fal_trouble(status, answer->body, answer->response.headers, key), pending.take, takes, key));
  }
  auto json = parse_bytes(answer->body);
  if (!json) return unexpected(AssetError::http("fal", status, "unexpected result: " + json.error().to_string()));
  const Object* object = json->as_object();
  const Json* description = nullptr;
  if (object) {
    // Looks for a list of pictures first, then a video, then a single image. Only the first
    // picture of a list is used, and an empty list falls through to the other two.
    if (const Json* images = object->find("images"); images && images->as_array() && !images->as_array()->empty()) {
      description = &images->as_array()->front();
    } else if (const Json* video = object->find("video")) {
      description = video;
    } else if (const Json* image = object->find("image")) {
      description = image;
    }
  }
  if (!description) return unexpected(AssetError::http("fal", status, "fal's result had no image or video in it"));
  const auto* url = fal_string_member(*description, "url");
  // An inline "data:" address normally has no "://", so it lands here and gets a message of its
  // own.
  if (!url || url->view().find("://") == std::string::npos) {
    if (url && url->view().rfind("data:", 0) == 0) {
      return unexpected(AssetError::unsupported("fal sent the file inline; Nimbrello asks for addresses"));
    }
    return unexpected(AssetError::http("fal", status, "fal's result had no file address"));
  }
  // The object can't be null here, since a description was found in it. This check comes before
  // the download, so a blanked picture is reported as a refusal instead of being saved as a take.
  if (const Json* flags = object->find("has_nsfw_concepts");
      flags && flags->as_array() && !flags->as_array()->empty()) {
    const bool* first = flags->as_array()->front().as_bool();
    if (first && *first) {
      return unexpected(
          take_error({FalTrouble::ContentFilter{"its safety checker blanked the picture"}}, pending.take, takes, key));
    }
  }
  std::optional<std::int64_t> seed = pending.seed;
  // The seed fal reports replaces the one sent. The bound keeps the cast within 64 bits, and a
  // value that fails the test leaves the sent seed in place.
  if (auto sent = number_of(*json, "seed"); sent && std::isfinite(*sent) && std::fabs(*sent) < 9e18) {
    seed = static_cast<std::int64_t>(*sent);
  }
  set_stage(pending.take, TakeStage::Downloading);

  const std::filesystem::path folder = staging / fmt::format("take-{}", pending.take);
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (ec) return unexpected(AssetError::invalid(ec.message()));
  const std::filesystem::path file = ProviderFiles::original(folder, take_extension(*description, *url, request.kind));
  // Two GiB, 2147483648 bytes, unless the answer states a usable file size, which then becomes the
  // limit.
  std::optional<std::uint64_t> limit = std::uint64_t{2} << 30;
  if (auto size = number_of(*description, "file_size"); size && *size > 0 && *size < 1e15) {
    limit = static_cast<std::uint64_t>(*size);
  }
  // The file's address needn't lie under the API bases, so the download doesn't go through call,
  // and the key isn't passed along.
  TRY(http_->download(*url, file, {}, limit));
  std::optional<std::string_view> content_type;
  if (const auto* type = fal_string_member(*description, "content_type")) content_type = *type;
  if (auto problem = fal_result_problem(file, content_type, request.kind)) {
    return unexpected(AssetError::http("fal", status, "unexpected result: " + *problem));
  }

  const auto known = FalModel::known(*request.model);
  const std::string model_name = known ? std::string(known->name) : *request.model;
  Asset asset;
  asset.provider = std::string(kId);
  // The group is new for each run and the take number is unique within it, so together they tell
  // takes apart.
  asset.provider_id = fmt::format("{}-{}", group, pending.take);
  asset.id = Asset::make_id(asset.provider, asset.provider_id);
  asset.kind = request.kind;
  asset.name = fmt::format("{} ({})", take_title(request.prompt), pending.take);
  asset.summary = request.prompt;
  asset.tags = {"generated", model_name};
  asset.licence_class = LicenceClass::aiGenerated;
  asset.page_url = addresses_.website + "models/" + *request.model;
  const auto w = number_of(*description, "width");
  const auto h = number_of(*description, "height");
  // The size fal states is preferred, and the requested one fills in when it is missing or absurd.
  // For a normalised clip the request has no size, so the field may stay empty.
  asset.width = w && std::fabs(*w) < 1e9 ? std::optional<std::int64_t>(nearest_whole(*w)) : request.width;
  asset.height = h && std::fabs(*h) < 1e9 ? std::optional<std::int64_t>(nearest_whole(*h)) : request.height;
  // This is the length asked for after normalising, not one measured from the file.
  if (request.kind == AssetKind::video) asset.duration = request.duration;
  asset.remote["prompt"] = request.prompt;
  asset.remote["model"] = *request.model;
  asset.remote["modelName"] = model_name;
  asset.remote["group"] = group;
  asset.remote["take"] = std::to_string(pending.take);
  asset.remote["requestID"] = pending.request_id;
  if (seed) asset.remote["seed"] = std::to_string(*seed);
  if (request.negative_prompt) asset.remote["negativePrompt"] = *request.negative_prompt;
  if (request.aspect_ratio) asset.remote["aspectRatio"] = *request.aspect_ratio;
  if (request.duration) asset.remote["requestedSeconds"] = requested_seconds_text(*request.duration);
  set_stage(pending.take, TakeStage::Done);
  return FetchedOriginal::create(std::move(asset), file);
}

// Works in three phases: send every take, poll until none is pending or time runs out, then sort
// and report. A failed take is recorded and the others go on, since each is a separate job.
Result<GeneratedTakes, AssetError> FalProvider::generate(const GenerationRequest& asked,
                                                         const std::filesystem::path& staging) const {
  const GenerationRequest request = TRY(fal_normalised(asked));
  const std::string key = TRY(require_key());
  const std::int64_t takes = request.variations;
  // The flag and the progress list belong to the provider, not to one run, so what an earlier run
  // left behind is cleared before the first take is sent.
  cancel_requested_.store(false);
  {
    std::lock_guard lock(progress_lock_);
    progress_.clear();
    for (std::int64_t n = 1; n <= takes; ++n) progress_.push_back(TakeProgress{std::nullopt, n, TakeStage::Sending});
  }
  const std::string group = new_generation_group_id();

  std::vector<std::pair<std::int64_t, FetchedOriginal>> done;
  std::vector<AssetError> failures;
  std::vector<FalPending> pending;
  // Sets the stage and keeps the error together, so progress and the final report agree. It
  // doesn't leave the loop; each use is followed by its own continue.
  const auto fail = [&](std::int64_t take, AssetError error) {
    set_stage(take, TakeStage::Failed);
    failures.push_back(std::move(error));
  };

  for (std::int64_t n = 1; n <= takes; ++n) {
    // Checked before each submission, so a cancel halfway stops the rest from being sent. The
    // takes already sent are dealt with in the polling loop.
    if (cancel_requested_.load()) {
      set_stage(n, TakeStage::Cancelled);
      failures.push_back(AssetError::invalid(
          fmt::format("Take {} of {} was cancelled before it was sent; nothing was spent on it.", n, takes)));
      continue;
    }
    auto answer = call("POST", addresses_.queue + *request.model, input(request, n - 1), key);
    if (!answer) {
      fail(n, answer.error());
      continue;
    }
    const std::int64_t status = answer->response.status_code;
    if (!answered_ok(status)) {
      fail(n, take_error(fal_trouble(status, answer->body, answer->response.headers, key), n, takes, key));
      continue;
    }
    key_works(key);
    auto json = parse_bytes(answer->body);
    if (!json) {
      fail(n, AssetError::http("fal", status, "unexpected answer to a submission: " + json.error().to_string()));
      continue;
    }
    // Without an ID there is no address to poll or cancel, so the take ends here.
    const auto* id = fal_string_member(*json, "request_id");
    if (!id) {
      fail(n, AssetError::http("fal", status, "fal's answer had no request_id"));
      continue;
    }
    FalPending p;
    p.take = n;
    if (request.seed) p.seed = *request.seed + (n - 1);
    p.request_id = *id;
    // Builds the addresses first so that all three are set even if the answer names none. For
    // "fal-ai/flux/dev" and the ID abc, the path is "fal-ai/flux/requests/abc" under the queue
    // base.
    p.response_url = fmt::format("{}{}/requests/{}", addresses_.queue, app_path(*request.model), *id);
    p.status_url = p.response_url + "/status";
    p.cancel_url = p.response_url + "/cancel";
    // An address named in the answer replaces the built one only if it lies under the queue base;
    // otherwise the built one stays.
    const auto own = [&](std::string_view name, std::string& into) {
      if (const auto* given = fal_string_member(*json, name); given && address_is_under(*given, addresses_.queue)) {
        into = *given;
      }
    };
    own("status_url", p.status_url);
    own("response_url", p.response_url);
    own("cancel_url", p.cancel_url);
    pending.push_back(std::move(p));
  }

  // A steady clock isn't moved by changes to the system time, so the deadline can't jump. Timing
  // may supply its own clock and sleep, which lets a run go by without real waiting.
  const auto steady = timing_.steady ? timing_.steady : [] {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
  };
  const double limit = request.kind == AssetKind::video ? timing_.video_limit : timing_.image_limit;
  // One deadline for all takes, counted from the end of the submissions.
  const double deadline = steady() + limit;

  while (!pending.empty()) {
    std::vector<FalPending> still;
    // A take fal asks us to ask about less often is still being made (and paid for): it stays pending, and the
    // next round waits as long as fal said, within the deadline.
    double wait = timing_.poll_interval;
    // Only ever lengthens the wait, so the longest pause asked for in a round wins. With a poll
    // interval of 2, a take told to wait 10 makes the whole next round wait 10.
    const auto slowed_down = [&](const Result<net::DataAnswer, AssetError>& answer) {
      if (!answer || answer->response.status_code != 429) return false;
      wait = std::max(wait, fal_retry_after(answer->response.headers).value_or(timing_.poll_interval));
      return true;
    };
    for (FalPending& p : pending) {
      auto answer = call("GET", p.status_url, std::nullopt, key);
      // A failed status request says nothing about the job, so the take stays pending and is asked
      // about again. The order matters: slowed_down is reached only when there is an answer.
      if (!answer || slowed_down(answer)) {
        still.push_back(std::move(p));
        continue;
      }
      const std::int64_t status = answer->response.status_code;
      if (!answered_ok(status)) {
        // A status fal won't give says nothing of the take itself: it is cancelled, so it doesn't go on being
        // made on the person's account.
        (void)call("PUT", p.cancel_url, std::nullopt, key);
        fail(p.take, take_error(fal_trouble(status, answer->body, answer->response.headers, key), p.take, takes, key));
        continue;
      }
      auto json = parse_bytes(answer->body);
      const auto* state = json ? fal_string_member(*json, "status") : nullptr;
      if (state && *state == "COMPLETED") {
        // COMPLETED means only that the job has ended; an error beside it makes the take a
        // failure, and its result isn't fetched.
        if (const auto* error = fal_string_member(*json, "error")) {
          const auto* type = fal_string_member(*json, "error_type");
          const std::string t = type ? *type : std::string();
          const std::string detail = fal_redacted(*error, key);
          FalTrouble trouble;
          if (t == "generation_timeout" || t == "request_timeout" || t == "startup_timeout") {
            trouble = {FalTrouble::TimedOut{detail}};
          } else if (t == "content_policy_violation") {
            trouble = {FalTrouble::ContentFilter{detail}};
          } else if (t == "client_cancelled") {
            trouble = {FalTrouble::Cancelled{}};
          } else {
            trouble = {FalTrouble::Other{AssetError::http(
                "fal", 200, t.empty() ? detail : fmt::format("{} ({})", detail, fal_redacted(t, key)))}};
          }
          fail(p.take, take_error(trouble, p.take, takes, key));
          continue;
        }
        auto response = call("GET", p.response_url, std::nullopt, key);
        // The job is finished but its result can't be had yet. The take goes back to pending, and
        // the next round asks for status and result again.
        if (slowed_down(response)) {
          still.push_back(std::move(p));
          continue;
        }
        auto result = read_take(response, request, p, takes, group, staging, key);
        if (result) {
          done.emplace_back(p.take, std::move(result).value());
        } else {
          fail(p.take, result.error());
        }
      } else if (state && *state == "IN_PROGRESS") {
        set_stage(p.take, TakeStage::Making);
        still.push_back(std::move(p));
      } else {
        // Catches the queued state as well as an unknown state or a body that can't be parsed. All
        // are treated as still waiting and end at the deadline at the latest.
        std::optional<std::int64_t> position;
        if (json) {
          if (auto at = number_of(*json, "queue_position"); at && std::isfinite(*at) && std::fabs(*at) < 9e18) {
            position = static_cast<std::int64_t>(*at);
          }
        }
        set_stage(p.take, TakeStage::Queued, position);
        still.push_back(std::move(p));
      }
    }
    // Takes that finished or failed were not moved into still, so this drops them from the next
    // round.
    pending = std::move(still);
    if (pending.empty()) break;
    // Read once, so that every take in the loop below gets the same wording even if the flag is
    // raised meanwhile. The test follows a full round, so each take has been polled at least once
    // before it can time out.
    const bool cancelled = cancel_requested_.load();
    if (cancelled || steady() >= deadline) {
      for (const FalPending& p : pending) {
        auto answer = call("PUT", p.cancel_url, std::nullopt, key);
        // Only a 200 gives the wording that nothing is billed. Any other status, or no answer,
        // gives the cautious one.
        const char* note = answer && answer->response.status_code == 200 ? "it hadn't started, so it isn't billed"
                                                                         : "if it had started, fal may still bill it";
        set_stage(p.take, TakeStage::Cancelled);
        // The limit is shown in whole minutes, cut rather than rounded: 600 seconds reads as 10
        // and 90 as 1.
        failures.push_back(AssetError::invalid(
            cancelled ? fmt::format("Take {} of {} was cancelled ({}).", p.take, takes, note)
                      : fmt::format("Take {} of {} timed out after {} minutes and was cancelled ({}).", p.take, takes,
                                    static_cast<std::int64_t>(limit / 60), note)));
      }
      break;
    }
    // With 1.5 seconds left and a wait of 10, sleeps for 1.5, so one last round runs at the
    // deadline. The inner max keeps the wait from going negative if the deadline has just passed.
    wait = std::min(wait, std::max(0.0, deadline - steady()));
    if (timing_.sleep) {
      timing_.sleep(wait);
    } else {
      std::this_thread::sleep_for(std::chrono::duration<double>(wait));
    }
  }

  // Takes are stored in the order they finished; this puts them back in the order of their
  // numbers.
  std::stable_sort(done.begin(), done.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  // Fails as a whole only if no take came through, with the first failure recorded, which needn't
  // be that of take 1. Otherwise the finished takes are returned and the failures go along as
  // text.
  if (done.empty() && !failures.empty()) return unexpected(failures.front());
  GeneratedTakes result;
  for (auto& [take, original] : done) result.takes.push_back(std::move(original));
  for (const AssetError& failure : failures) result.failures.push_back(failure.to_string());
  return result;
}

// Acts on the same item that require_key reads first, so a change made here is seen by the next
// request.
Result<KeyState, SecretError> fal_key(SecretStore& store, const KeyChange& change) {
  return stored_key(store, FalProvider::kKeyItem, change);
}

}  // namespace corvelin
