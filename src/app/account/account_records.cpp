#include "app/account/account_records.h"

#include <unistd.h>

#include <array>
#include <cmath>
#include <cstdlib>

#include <fmt/format.h>

#include "assets/keys/keychain_secret_store.h"
#include "assets/keys/memory_secret_store.h"
#include "core/files/suite_names.h"
#include "core/json/obj.h"
#include "core/json/obj_out.h"
#include "core/json/utf8.h"
#include "core/json/writer.h"
#include "core/online/privacy_switches.h"
#include "core/text/unicode_text.h"

namespace corvelin::app::account {

namespace {

const Json kEmptyObject = Json(Object());

// A member that must be an object; a missing one reads as empty so that its own required members fail.
Result<Obj, DecodeError> object_at(const Obj& parent, std::string_view key) {
  const Json* value = parent.raw(key);
  if (!value) return Obj::of(kEmptyObject);
  auto object = Obj::of(*value);
  if (!object) return unexpected(std::move(object).error().at(key));
  return object;
}

std::string underscored(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c == ' ') c = '_';
  }
  return out;
}

}  // namespace

Result<Profile, DecodeError> Profile::from_json(const Json& value) {
  auto top = Obj::of(value);
  if (!top) return unexpected(std::move(top).error());
  auto user = object_at(*top, "user");
  if (!user) return unexpected(std::move(user).error());
  auto account = object_at(*top, "account");
  if (!account) return unexpected(std::move(account).error());
  auto user_id = user->req<std::string>("id");
  if (!user_id) return unexpected(std::move(user_id).error().at("user"));
  auto email = user->get_or<std::string>("email", "");
  if (!email) return unexpected(std::move(email).error().at("user"));
  auto name = user->get_or<std::string>("name", "");
  if (!name) return unexpected(std::move(name).error().at("user"));
  auto account_id = account->req<std::string>("id");
  if (!account_id) return unexpected(std::move(account_id).error().at("account"));
  auto display = account->get_or<std::string>("displayName", "");
  if (!display) return unexpected(std::move(display).error().at("account"));
  return Profile{std::move(*user_id), std::move(*email), std::move(*name), std::move(*account_id), std::move(*display)};
}

Json Profile::to_json() const {
  return Json::from(
      ObjOut()
          .put_json("user", Json::from(ObjOut().put("id", user_id).put("email", email).put("name", name)))
          .put_json("account", Json::from(ObjOut().put("id", account_id).put("displayName", account_display_name))));
}

Result<Cached, DecodeError> Cached::from_json(const Json& value) {
  auto profile = Profile::from_json(value);
  if (!profile) return unexpected(std::move(profile).error());
  Obj top(*value.as_object());
  auto origin = top.req<std::string>("origin");
  if (!origin) return unexpected(std::move(origin).error());
  auto credential = top.req<std::string>("credential");
  if (!credential) return unexpected(std::move(credential).error());
  auto fetched_at = top.req<double>("fetchedAt");
  if (!fetched_at) return unexpected(std::move(fetched_at).error());
  return Cached{std::move(*profile), std::move(*origin), std::move(*credential), *fetched_at};
}

Json Cached::to_json() const {
  Json out = profile.to_json();
  Object& members = *out.as_object();
  members.set("origin", Json(origin));
  members.set("credential", Json(credential));
  members.set("fetchedAt", Json(fetched_at));
  return out;
}

std::string Cached::to_file() const { return to_pretty(to_json()) + "\n"; }

std::string Phase::dump_words() const {
  struct Words {
    std::string operator()(const Restoring&) const { return "restoring"; }
    std::string operator()(const SignedOut&) const { return "signed-out"; }
    std::string operator()(const Starting&) const { return "starting"; }
    std::string operator()(const Connecting& c) const { return fmt::format("connecting {}", c.connect_id); }
    std::string operator()(const SignedIn& s) const {
      const std::string& name = s.profile.name;
      return fmt::format("signed-in email {} name {}", s.profile.email, name.empty() ? "-" : underscored(name));
    }
    std::string operator()(const Unavailable&) const { return "unavailable"; }
  };
  return std::visit(Words{}, value);
}

void remember(std::vector<std::string>& ended, std::string_view id) {
  for (const std::string& known : ended) {
    if (known == id) return;
  }
  ended.emplace_back(id);
  while (ended.size() > 8) ended.erase(ended.begin());
}

std::string ago(double earlier, double now) {
  // A NaN difference reads as no time at all.
  const double d = now - earlier > 0 ? now - earlier : 0;
  if (d < 60) return "just now";
  const char* unit = d < 3600 ? "minute" : d < 86400 ? "hour" : "day";
  const double n = std::floor(d / (d < 3600 ? 60 : d < 86400 ? 3600 : 86400));
  return fmt::format("{:.0f} {}{} ago", n, unit, n == 1 ? "" : "s");
}

std::optional<std::string> offline_words(const Snapshot& snapshot, double now) {
  if (!snapshot.offline) return std::nullopt;
  const std::string_view switched_off = online::off_line(online::Online::account);
  if (*snapshot.offline == switched_off) {
    if (snapshot.checked_at) return fmt::format("{} Last checked {}.", switched_off, ago(*snapshot.checked_at, now));
    return std::string(switched_off);
  }
  if (snapshot.checked_at) return fmt::format("Offline: last checked {}.", ago(*snapshot.checked_at, now));
  return fmt::format("Offline: {} couldn't check your account yet. You're still signed in.", kProductName);
}

std::string describe(const Snapshot& snapshot, double now) {
  auto field = [](const std::optional<std::string>& text) { return text ? underscored(*text) : std::string("-"); };
  std::optional<std::string> checked;
  if (snapshot.checked_at) checked = ago(*snapshot.checked_at, now);
  return fmt::format("account {} checked {} offline {} notice {}", snapshot.phase.dump_words(), field(checked),
                     field(offline_words(snapshot, now)), field(snapshot.notice));
}

std::string device_name_from(std::string_view host) {
  host = host.substr(0, std::min<std::size_t>(host.size(), 256));
  if (std::size_t nul = host.find('\0'); nul != std::string_view::npos) host = host.substr(0, nul);
  const std::string decoded = utf8::lossy(host);
  std::string_view name = trim_whitespace_and_newlines(decoded);
  while (name.ends_with(".local")) name.remove_suffix(6);
  name = trim_whitespace_and_newlines(name);
  if (name.empty()) return "Linux";
  std::size_t at = 0;
  for (int count = 0; count < 80 && at < name.size(); ++count) utf8::decode_next(name, at);
  return std::string(name.substr(0, at));
}

std::string device_name() {
  std::array<char, 256> buffer{};
  if (::gethostname(buffer.data(), buffer.size()) != 0) return device_name_from("");
  return device_name_from(std::string_view(buffer.data(), buffer.size()));
}

bool wants_memory_store(std::optional<std::string_view> secrets, std::optional<std::string_view> offline,
                        bool test_process) {
  if (secrets && trim_whitespace_and_newlines(*secrets) == "memory") return true;
  if (offline && *offline == "1") return true;
  return test_process;
}

std::shared_ptr<corvelin::SecretStore> standard_store() {
  auto variable = [](const char* name) -> std::optional<std::string_view> {
    if (const char* value = std::getenv(name)) return std::string_view(value);
    return std::nullopt;
  };
  if (wants_memory_store(variable("CORVELIN_SECRETS"), variable("SV_ENGINE_ASSETS_OFFLINE"),
                         suite_names::is_test_process())) {
    return std::make_shared<corvelin::MemorySecretStore>();
  }
  return std::make_shared<corvelin::KeychainSecretStore>();
}

}  // namespace corvelin::app::account
