#include "assets/providers/fal/fal_provider.h"

#include <fmt/format.h>

#include "assets/keys/stored_key.h"
#include "assets/providers/fal/fal_takes.h"
#include "core/json/writer.h"
#include "core/text/unicode_text.h"

namespace corvelin {
namespace {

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
  const auto authority_end = rest.find_first_of("/?#");
  std::string_view authority = rest.substr(0, authority_end);
  if (authority.empty() || authority.find('@') != std::string_view::npos) return std::nullopt;
  for (char c : authority) {
    if (static_cast<unsigned char>(c) <= ' ' || c == '\\') return std::nullopt;
  }
  std::string_view port;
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
  parts.port = port.empty() ? (parts.scheme == "https" ? "443" : parts.scheme == "http" ? "80" : "") : std::string(port);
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

std::shared_ptr<FalProvider> FalProvider::with_timing(const ProviderEnvironment& environment, double poll_interval,
                                                      double picture_limit, double clip_limit) {
  return create(environment, FalTiming{poll_interval, picture_limit, clip_limit});
}

FalProvider::FalProvider(const ProviderEnvironment& environment, FalTiming timing, FalAddresses addresses,
                         ProviderPacing pacing)
    : rules_(fal_rules(addresses)),
      http_(std::make_unique<ProviderHTTP>("fal", rules_, environment, std::move(pacing))),
      transport_(environment.transport),
      secrets_(environment.secrets),
      clock_(environment.clock ? environment.clock : Date::clock()),
      timing_(timing),
      addresses_(std::move(addresses)) {}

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

void FalProvider::key_works(std::string_view key) const {
  std::lock_guard lock(key_lock_);
  if (rejected_key_ == key) rejected_key_.reset();
}

AssetError FalProvider::bad_key(std::string_view key) const {
  {
    std::lock_guard lock(key_lock_);
    rejected_key_ = std::string(key);
  }
  return AssetError::refused(
      "fal", fmt::format("fal didn't accept the key. Check it ({}) and save it again.",
                         without_scheme(addresses_.keys_page())));
}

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

GenerationRequest FalProvider::normalise_generation(const GenerationRequest& request) const {
  auto normalised = fal_normalised(request);
  return normalised ? *normalised : request;
}

Result<net::DataAnswer, AssetError> FalProvider::call(std::string_view method, std::string_view address,
                                                      const std::optional<Json>& body, std::string_view key) const {
  if (!address_is_under(address, addresses_.queue) && !address_is_under(address, addresses_.platform)) {
    return unexpected(AssetError::invalid(fmt::format(
        "fal answered with an address that isn't fal's API ({}); the key isn't sent there.", address)));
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
    if (auto* network = std::get_if<TransportError::Network>(&answer.error().value)) {
      return unexpected(AssetError::network("fal", fal_redacted(network->message, key)));
    }
    return unexpected(std::get<AssetError>(answer.error().value));
  }
  return std::move(answer).value();
}

Result<std::variant<FalPrice, std::string>, AssetError> FalProvider::price_of(const std::string& model,
                                                                             const std::string& key,
                                                                             Date now) const {
  using Answer = std::variant<FalPrice, std::string>;
  const auto cache_key = std::make_pair(key_hash(key), model);
  {
    std::lock_guard lock(price_lock_);
    const auto found = prices_.find(cache_key);
    if (found != prices_.end() && now.seconds - found->second.fetched.seconds < kPriceLifetime) {
      return Answer(found->second.price);
    }
  }
  const std::string address =
      fmt::format("{}v1/models/pricing?endpoint_id={}", addresses_.platform, percent(model));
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
  key_works(key);
  const Answer no_price = fmt::format("fal's price list has no price for {}", model);
  auto json = parse_bytes(answer->body);
  if (!json || !json->as_object()) return no_price;
  const Json* prices = json->as_object()->find("prices");
  const Array* list = prices ? prices->as_array() : nullptr;
  if (!list || list->empty()) return no_price;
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
  FalPrice price;
  price.unit = *unit->as_string();
  price.unit_price = *unit_price;
  if (const Json* currency = object->find("currency"); currency && currency->as_string()) {
    price.currency = *currency->as_string();
  }
  {
    std::lock_guard lock(price_lock_);
    prices_[cache_key] = CachedPrice{clock_(), price};
  }
  return Answer(price);
}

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
    q.total = *units * price.unit_price * static_cast<double>(q.takes);
  } else {
    q.why_unknown = fmt::format("fal prices {} per {} ({}), which can't be worked out ahead", q.model_name,
                                price.unit, money(price.currency, price.unit_price));
  }
  return q;
}

std::vector<TakeProgress> FalProvider::generation_progress() const {
  std::lock_guard lock(progress_lock_);
  return progress_;
}

void FalProvider::cancel_generation() const { cancel_requested_.store(true); }

}  // namespace corvelin
