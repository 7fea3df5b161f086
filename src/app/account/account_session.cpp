#include "app/account/account_session.h"

#include <chrono>
#include <cmath>
#include <system_error>

#include <fmt/format.h>

#include "app/account/base_url.h"
#include "assets/keys/secret_store.h"
#include "core/files/atomic_write.h"
#include "core/files/read_whole_file.h"
#include "core/files/suite_names.h"
#include "core/hash/sha256.h"
#include "core/json/parse.h"
#include "core/log/log.h"
#include "core/text/unicode_text.h"

#ifndef CORVELIN_WEBSITE_DOMAIN
#define CORVELIN_WEBSITE_DOMAIN "nimbrello.invalid"
#endif

namespace corvelin::app::account {

namespace {

constexpr double kCheckSpacing = 180;
constexpr double kDefaultRequestLife = 600;
constexpr std::string_view kExpired = "The sign-in request expired or was declined. Try again.";

bool usable(const std::optional<std::string>& token) { return token && !trim_whitespace_and_newlines(*token).empty(); }

std::string revoked_sentence() { return ApiError::revoked().message(); }

bool connecting_with(const Phase& phase, std::string_view id) {
  const auto* connecting = phase.as<Phase::Connecting>();
  return connecting && connecting->connect_id == id;
}

// The cached profile when the file reads as a record of this service and of this very token.
std::optional<Cached> matching_cache(const std::filesystem::path& file, std::string_view origin,
                                     std::string_view token) {
  // A cache file is a few hundred bytes; a huge one is garbage and never loaded whole.
  auto bytes = read_file_within(file, 64 * 1024);
  if (!bytes) return std::nullopt;
  auto parsed = parse_bytes(*bytes);
  if (!parsed) return std::nullopt;
  auto cached = Cached::from_json(*parsed);
  if (!cached || cached->origin != origin || cached->credential != sha256_hex(token)) return std::nullopt;
  return std::move(*cached);
}

}  // namespace

double system_clock() {
  const double seconds = std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
  return seconds > 0 ? seconds : 0;
}

AccountSession::AccountSession(Client client, std::filesystem::path folder,
                               std::shared_ptr<corvelin::SecretStore> store, Clock clock, bool publish)
    : client_(std::move(client)),
      folder_(std::move(folder)),
      cache_(folder_ / "account.json"),
      store_(std::move(store)),
      clock_(std::move(clock)),
      publish_(publish) {}

std::shared_ptr<AccountSession> AccountSession::standard() {
  // Outside a release build the loopback override lets driver scripts reach a local fake, as the cloud link does.
  std::optional<std::string> override_address = standard_override();
  std::string base = base_url_from(override_address ? std::optional<std::string_view>(*override_address) : std::nullopt,
                                   release_build());
  return std::make_shared<AccountSession>(Client(std::move(base)), suite_names::application_support(), standard_store(),
                                          system_clock, true);
}

std::optional<std::string> AccountSession::stored_token() const {
  std::optional<std::string> token = store_ ? store_->secret(kTokenItem) : std::nullopt;
  if (!usable(token)) return std::nullopt;
  return token;
}

void AccountSession::publish() const {
  if (!publish_) return;
  CURRENT.replace(account_of(snapshot(), clock_()));
}

void AccountSession::change(const std::function<void(Inner&)>& step) {
  {
    std::lock_guard hold(mutex_);
    step(inner_);
  }
  publish();
}

Snapshot AccountSession::snapshot() const {
  std::lock_guard hold(mutex_);
  return Snapshot{inner_.checked_at, inner_.phase, inner_.offline, inner_.notice, inner_.refreshing};
}

void AccountSession::restore() {
  std::optional<std::string> token = stored_token();
  std::optional<Cached> cached;
  if (token) {
    cached = matching_cache(cache_, base(), *token);
  } else {
    clear_cache();
  }
  change([&](Inner& in) {
    if (!in.phase.is<Phase::Restoring>()) return;
    if (!token) {
      in.phase = {Phase::SignedOut{}};
    } else if (cached) {
      in.phase = {Phase::SignedIn{cached->profile}};
      in.checked_at = cached->fetched_at;
    }
  });
}

bool AccountSession::refresh(bool force) {
  const double now = clock_();
  std::uint64_t ticket = 0;
  {
    std::lock_guard hold(mutex_);
    if (inner_.refreshing || inner_.phase.is<Phase::Starting>() || inner_.phase.is<Phase::Connecting>()) return false;
    if (!force && inner_.last_check) {
      const double since = now - *inner_.last_check;
      if (since >= 0 && since < kCheckSpacing) return false;
    }
    inner_.refreshing = true;
    inner_.last_check = now;
    ticket = inner_.attempt;
  }

  std::optional<std::string> token = stored_token();
  if (!token) {
    clear_cache();
    change([&](Inner& in) {
      in.refreshing = false;
      if (in.attempt != ticket) return;
      in.phase = {Phase::SignedOut{}};
      in.offline.reset();
      in.checked_at.reset();
    });
    return true;
  }

  auto profile = client_.me(*token);
  bool current = true;
  {
    std::lock_guard hold(mutex_);
    current = inner_.attempt == ticket;
  }
  if (!current) {
    change([](Inner& in) { in.refreshing = false; });
    return true;
  }

  if (!profile && profile.error().kind == ApiError::Kind::revoked) {
    log::diagnostic("account: the server no longer takes this computer's sign-in (401): signed out");
    (void)remove_token();
    clear_cache();
    change([](Inner& in) {
      ++in.attempt;
      in.refreshing = false;
      in.phase = {Phase::SignedOut{}};
      in.checked_at.reset();
      in.offline.reset();
      in.notice = revoked_sentence();
    });
  } else if (!profile) {
    const std::string message = profile.error().message();
    log::diagnostic(fmt::format("account: couldn't check the account: {}", message));
    change([&](Inner& in) {
      in.refreshing = false;
      in.offline = message;
      if (in.phase.is<Phase::Restoring>()) in.phase = {Phase::Unavailable{}};
    });
  } else {
    const double fetched = clock_();
    if (!write_cache_if_current(*token, *profile, fetched, ticket)) {
      change([](Inner& in) { in.refreshing = false; });
      return true;
    }
    change([&](Inner& in) {
      in.refreshing = false;
      // A sign-in started while the check ran owns the phase now.
      if (in.attempt != ticket || in.phase.is<Phase::Starting>() || in.phase.is<Phase::Connecting>()) return;
      in.phase = {Phase::SignedIn{*profile}};
      in.checked_at = fetched;
      in.offline.reset();
    });
  }
  return true;
}

Result<std::string, std::string> AccountSession::begin_connect(std::string_view device_name,
                                                               std::string_view app_version) {
  std::uint64_t ticket = 0;
  {
    std::lock_guard hold(mutex_);
    if (const auto* connecting = inner_.phase.as<Phase::Connecting>()) return connecting->verify_url;
    if (inner_.phase.is<Phase::Starting>()) return unexpected(std::string("Already asking for a sign-in."));
    ++inner_.attempt;
    inner_.notice.reset();
    inner_.phase = {Phase::Starting{}};
    ticket = inner_.attempt;
  }
  publish();

  auto answer = client_.connect(device_name, app_version);
  const double now = clock_();
  Result<std::string, std::string> result = unexpected(std::string("The sign-in was cancelled."));
  change([&](Inner& in) {
    if (in.attempt != ticket || !in.phase.is<Phase::Starting>()) return;
    if (!answer) {
      std::string sentence = fmt::format("Couldn't start the sign-in: {}", answer.error().message());
      in.phase = {Phase::SignedOut{}};
      in.notice = sentence;
      result = unexpected(std::move(sentence));
      return;
    }
    if (!answer->verify_url.starts_with("https://")) {
      std::string sentence = "The server sent a sign-in link this version cannot open.";
      in.phase = {Phase::SignedOut{}};
      in.notice = sentence;
      result = unexpected(std::move(sentence));
      return;
    }
    Phase::Connecting connecting;
    connecting.connect_id = answer->connect_id;
    connecting.verify_url = answer->verify_url;
    // NaN and infinities are no given end; a finite answer is taken as sent.
    connecting.expires_at = answer->expires_at > 0 && std::isfinite(answer->expires_at) ? answer->expires_at / 1000
                                                                                        : now + kDefaultRequestLife;
    const double every = std::isfinite(answer->poll_after_sec) ? answer->poll_after_sec : 3;
    connecting.poll_every = std::clamp(every, 1.0, 30.0);
    in.phase = {std::move(connecting)};
    result = answer->verify_url;
  });
  return result;
}

Poll AccountSession::poll(std::string_view connect_id) {
  const double now = clock_();
  bool live = false;
  change([&](Inner& in) {
    const auto* connecting = in.phase.as<Phase::Connecting>();
    if (!connecting || connecting->connect_id != connect_id) return;
    if (now > connecting->expires_at) {
      remember(in.ended, connect_id);
      in.phase = {Phase::SignedOut{}};
      in.notice = std::string(kExpired);
      return;
    }
    live = true;
  });
  return live ? finish(connect_id) : Poll::ended;
}

Poll AccountSession::finish(std::string_view connect_id) {
  std::uint64_t ticket = 0;
  {
    std::lock_guard hold(mutex_);
    if (!connecting_with(inner_.phase, connect_id)) return Poll::ended;
    if (inner_.exchanging) return Poll::waiting;
    inner_.exchanging = std::string(connect_id);
    ticket = inner_.attempt;
  }

  auto exchanged = client_.exchange(connect_id);
  bool current = false;
  {
    std::lock_guard hold(mutex_);
    inner_.exchanging.reset();
    current = inner_.attempt == ticket && connecting_with(inner_.phase, connect_id);
  }
  // The answer to an attempt that is over is dropped, token and all.
  if (!current) return Poll::ended;

  auto end_with = [&](std::string notice) {
    change([&](Inner& in) {
      if (in.attempt != ticket || !connecting_with(in.phase, connect_id)) return;
      remember(in.ended, connect_id);
      in.phase = {Phase::SignedOut{}};
      in.notice = std::move(notice);
    });
    return Poll::ended;
  };

  if (!exchanged) {
    if (exchanged.error().kind == ApiError::Kind::expired) return end_with(std::string(kExpired));
    return Poll::waiting;
  }

  SecretWriter* writer = store_ ? store_->as_writer() : nullptr;
  if (!writer) return end_with("Signed in, but the sign-in couldn't be kept: This run can't keep a sign-in.");
  const Result<bool, std::string> stored = store_token_if_current(*writer, exchanged->token, ticket);
  if (!stored) return end_with(fmt::format("Signed in, but the sign-in couldn't be kept: {}", stored.error()));
  if (!*stored) return Poll::ended;  // a sign-out or cancel came first: nothing kept

  Profile profile = exchanged->profile;
  std::optional<std::string> offline;
  auto fresh = client_.me(exchanged->token);
  if (!fresh && fresh.error().kind == ApiError::Kind::revoked) {
    (void)remove_token();
    return end_with(revoked_sentence());
  }
  if (fresh) {
    profile = std::move(*fresh);
  } else {
    offline = fresh.error().message();
  }

  const double now = clock_();
  bool signed_in = false;
  if (!write_cache_if_current(exchanged->token, profile, now, ticket)) {
    // A sign-out came first and removed everything; a cancel leaves the token this attempt stored.
    std::lock_guard files(files_);
    (void)remove_token();
    clear_cache();
    return Poll::ended;
  }
  change([&](Inner& in) {
    // A cancel or sign-out while the profile was fetched wins.
    if (in.attempt != ticket || !connecting_with(in.phase, connect_id)) return;
    remember(in.ended, connect_id);
    in.last_check = now;
    in.checked_at = now;
    in.phase = {Phase::SignedIn{profile}};
    in.offline = offline;
    in.notice.reset();
    signed_in = true;
  });
  if (!signed_in) {
    (void)remove_token();
    clear_cache();
    return Poll::ended;
  }
  log::diagnostic("account: signed in");
  return Poll::done;
}

void AccountSession::cancel() {
  change([](Inner& in) {
    ++in.attempt;
    if (const auto* connecting = in.phase.as<Phase::Connecting>()) remember(in.ended, connecting->connect_id);
    if (in.phase.is<Phase::Starting>() || in.phase.is<Phase::Connecting>()) in.phase = {Phase::SignedOut{}};
  });
}

Result<std::string, std::string> AccountSession::callback(std::optional<std::string_view> code) {
  Result<std::string, std::string> result = unexpected(std::string());
  change([&](Inner& in) {
    const std::string_view trimmed = code ? trim_whitespace_and_newlines(*code) : std::string_view();
    auto is_ended = [&] {
      for (const std::string& id : in.ended) {
        if (id == trimmed) return true;
      }
      return false;
    };
    const auto* connecting = in.phase.as<Phase::Connecting>();
    std::string notice;
    if (trimmed.empty()) {
      notice = "A sign-in link came back without its code, so it was ignored. Nothing changed.";
    } else if (connecting && connecting->connect_id == trimmed) {
      result = connecting->connect_id;
      return;
    } else if (connecting && is_ended()) {
      notice =
          "That sign-in link is from an earlier attempt, so it was ignored. Finish the sign-in open in the "
          "browser now.";
    } else if (connecting) {
      notice =
          "That sign-in link isn't the one this computer is waiting for, so it was ignored. Finish the sign-in "
          "open in the browser now.";
    } else if (in.phase.is<Phase::SignedIn>()) {
      notice =
          fmt::format("A sign-in link came in, but you're already signed in to {}. Nothing changed.", kProductName);
    } else if (is_ended()) {
      notice = "That sign-in link is from an earlier attempt that's over. Press Sign in to start again.";
    } else {
      notice =
          fmt::format("A sign-in link came in, but {} isn't waiting for one. Press Sign in to start.", kProductName);
    }
    in.notice = notice;
    result = unexpected(std::move(notice));
  });
  return result;
}

Result<void, std::string> AccountSession::sign_out() {
  // The ticket goes up before anything is removed: a profile check or sign-in in flight then writes nothing
  // after the removal (see `files_`).
  change([](Inner& in) {
    ++in.attempt;
    in.phase = {Phase::SignedOut{}};
    in.checked_at.reset();
    in.offline.reset();
  });
  Result<void, std::string> removed;
  {
    std::lock_guard files(files_);
    removed = remove_token();
    clear_cache();
  }
  change([&](Inner& in) {
    if (removed) {
      in.notice = fmt::format(
          "Signed out of {} on this computer. To end this computer's sign-in on the server too, revoke it under "
          "Connected app on {}.",
          kProductName, CORVELIN_WEBSITE_DOMAIN);
    } else {
      in.notice = fmt::format("Signed out, but the saved sign-in couldn't be removed: {}", removed.error());
    }
  });
  return removed;
}

std::optional<std::string> AccountSession::cloud_link_token() const {
  const Snapshot now = snapshot();
  if (!now.phase.is<Phase::SignedIn>() && !now.phase.is<Phase::Unavailable>()) return std::nullopt;
  return stored_token();
}

bool AccountSession::current(std::uint64_t ticket) const {
  std::lock_guard hold(mutex_);
  return inner_.attempt == ticket;
}

bool AccountSession::write_cache_if_current(std::string_view token, const Profile& profile, double time,
                                            std::uint64_t ticket) {
  std::lock_guard files(files_);
  if (!current(ticket)) return false;
  write_cache(token, profile, time);
  return true;
}

Result<bool, std::string> AccountSession::store_token_if_current(SecretWriter& writer, std::string_view token,
                                                                 std::uint64_t ticket) {
  std::lock_guard files(files_);
  if (!current(ticket)) return false;
  if (auto stored = writer.set_secret(kTokenItem, token); !stored) return unexpected(std::move(stored).error().message);
  return true;
}

void AccountSession::write_cache(std::string_view token, const Profile& profile, double time) const {
  const Cached cached{profile, base(), sha256_hex(token), time};
  std::error_code made;
  std::filesystem::create_directories(folder_, made);
  // The file names the person, so it is theirs alone to read.
  auto written =
      write_atomically_with_mode(cached.to_file(), cache_, atomic_temporary_path(cache_, "account.json"), 0600);
  if (!written) {
    log::diagnostic(fmt::format("account: couldn't keep the account's details: {}", written.error().message()));
  }
}

void AccountSession::clear_cache() const {
  std::error_code ignored;
  std::filesystem::remove(cache_, ignored);
}

Result<void, std::string> AccountSession::remove_token() const {
  SecretWriter* writer = store_ ? store_->as_writer() : nullptr;
  if (!writer) return unexpected(std::string("This run can't change what's stored."));
  auto removed = writer->remove_secret(kTokenItem);
  if (!removed) return unexpected(std::move(removed).error().message);
  return {};
}

Current account_of(const Snapshot& snapshot, double now) {
  Current out;
  if (const auto* in = snapshot.phase.as<Phase::SignedIn>()) {
    out.signed_in = true;
    out.email = in->profile.email;
    out.name = in->profile.name;
  }
  out.offline = snapshot.offline.has_value();
  out.line = describe(snapshot, now);
  return out;
}

void CurrentAccount::replace(Current current) {
  std::lock_guard hold(mutex_);
  current_ = std::move(current);
}

Current CurrentAccount::get() const {
  std::lock_guard hold(mutex_);
  return current_;
}

CurrentAccount CURRENT;

Current current() { return CURRENT.get(); }

}  // namespace corvelin::app::account
