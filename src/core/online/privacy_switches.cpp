/*
 * Decides whether the program may reach an outside service, from on/off switches kept in a privacy
 * file, and holds the texts and hosts that describe each service. The free functions go to one
 * shared Held: check() asks current(), which stats the followed file and reads it again when its
 * time or size has changed. set() reads the file afresh, changes one switch and replaces the file.
 * mutex_ guards the path and the remembered switches; set_mutex_ puts sets in a row and is taken
 * first. follow_file() has to come before set(), which fails without a path.
 */
#include "core/online/privacy_switches.h"

#include <cerrno>
#include <cstdio>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fmt/format.h>

#include "core/files/atomic_write.h"
#include "core/files/file_descriptor.h"
#include "core/json/obj.h"
#include "core/json/obj_out.h"
#include "core/json/parse.h"
#include "core/json/writer.h"
#include "core/text/path_parts.h"

namespace corvelin {

namespace online {

namespace fs = std::filesystem;

namespace {

// The product's own hosts come from the build (the cloud service's addresses and the update feed), so a build
// nobody configured names hosts under ".invalid"; the outside services' are their current hosts.
#ifndef CORVELIN_CLOUD_HOST
#define CORVELIN_CLOUD_HOST "api.cloud.invalid"
#endif
#ifndef CORVELIN_CLOUD_DEV_HOST
// Names under .invalid are reserved never to resolve, so a request to such a host fails at the
// lookup. Each macro has its own guard: a build may set one and keep the other fallbacks.
#define CORVELIN_CLOUD_DEV_HOST "api.dev.cloud.invalid"
#endif
#ifndef CORVELIN_UPDATE_FEED_HOST
#define CORVELIN_UPDATE_FEED_HOST "updates.nimbrello.invalid"
#endif

constexpr HostKind kDirect = HostKind::direct;
constexpr HostKind kPassedOn = HostKind::downloads_passed_on;
constexpr HostKind kNamed = HostKind::named_in_answers;

constexpr std::array kUpdateHosts = {Host{CORVELIN_UPDATE_FEED_HOST, kDirect}};
constexpr std::array kCloudHosts = {Host{CORVELIN_CLOUD_HOST, kDirect}, Host{CORVELIN_CLOUD_DEV_HOST, kDirect}};
constexpr std::array kAssetHosts = {
    Host{"pixabay.com", kDirect},        Host{"cdn.pixabay.com", kNamed},
    Host{"api.iconify.design", kDirect}, Host{"api.svgl.app", kDirect},
    Host{"svgl.app", kDirect},           Host{"api.fontsource.org", kDirect},
    Host{"cdn.jsdelivr.net", kNamed},    Host{"googlefonts.github.io", kDirect},
    Host{"fonts.gstatic.com", kDirect},
};
constexpr std::array kFalHosts = {Host{"queue.fal.run", kDirect}, Host{"api.fal.ai", kDirect},
                                  Host{"v3.fal.media", kNamed}};
constexpr std::array kAuphonicHosts = {Host{"auphonic.com", kDirect}};
constexpr std::array kModelHosts = {
    Host{"huggingface.co", kDirect},
    Host{"cdn-lfs.huggingface.co", kPassedOn},
    Host{"cas-bridge.xethub.hf.co", kPassedOn},
    Host{"github.com", kDirect},
    Host{"objects.githubusercontent.com", kPassedOn},
    Host{"release-assets.githubusercontent.com", kPassedOn},
};
constexpr std::array kRendererHosts = {Host{"registry.npmjs.org", kDirect}};
// A phrase for the reader rather than a host name, as the host is whichever page the user names;
// comparing it with a real address would match nothing.
constexpr std::array kPageHosts = {Host{"the page you name", HostKind::any_site_named}};
constexpr std::array kCloudLinkHosts = {Host{CORVELIN_CLOUD_HOST, kDirect}, Host{CORVELIN_CLOUD_DEV_HOST, kDirect},
                                        Host{"r2.cloudflarestorage.com", kNamed}};

// clang-format off
constexpr std::array<Entry, kAllServices.size()> kEntries = {{
    {"updateChecks", "Update checks",
     "Asks for the list of new versions; the request names the app, its version and the updater. The new version "
     "itself comes from the same place when you install it.",
     kUpdateHosts, "Once a day, and when you choose Check for Updates.",
     "No checks: you won't hear about new versions until you turn it back on or download one yourself.",
     "Update checks are off in Privacy settings.", Online::update_checks, false, true, true},
    {"account", "Account",
     "At sign-in, this computer's name, its system and the app's version; afterwards your sign-in token, to read "
     "your name and email.",
     kCloudHosts, "At launch and when Settings \u203a Account opens (at most every 3 minutes), and when you sign in.",
     "You stay signed in; it shows as Offline.",
     "Account checks are off in Privacy settings. You're still signed in; it shows as Offline.", Online::account,
     false, true, true},
    {"feedback", "Feedback",
     "The message you type, the email if you add one, the app's version and build, the system version, the kind "
     "of processor and a random id for the message.",
     kCloudHosts, "When you press Send.", "A message stays here, ready to send when it's back on.",
     "Feedback is off in Privacy settings. Your message is kept here.", Online::feedback, true, true, true},
    {"assetSearch", "Stock, icons, fonts, emoji and logos",
     "The words you search for, and asks for the pictures, clips, icons, fonts, emoji and logos you look at or "
     "use. Pixabay also gets your Pixabay key.",
     kAssetHosts, "When you search online in the library, or an agent does, and when a found asset is shown or used.",
     "Your library, the shared library and what's already downloaded keep working.",
     "Online search is off in Privacy settings. Your library still works.", Online::asset_search, true, true, true},
    {"fal", "fal (Create)",
     "The prompt you write and any picture you give it, with your fal key; then it downloads what fal made. fal's "
     "price list too.",
     kFalHosts, "When you generate in Create, or an agent does after you agree to the cost.",
     "Takes you already made stay in the library.", "fal is off in Privacy settings.", Online::fal, true, true,
     true},
    {"auphonic", "Auphonic",
     "The voice recording you send for clean-up, with your Auphonic key; then it downloads the cleaned file.", kAuphonicHosts,
     "When you choose Clean up with Auphonic, or check your credits.", "The app's own voice clean-up keeps working.",
     "Auphonic is off in Privacy settings.", Online::auphonic, true, true, true},
    {"models", "Speech and matte models",
     "Nothing about you: it downloads the speech model (661 MB, from Hugging Face) or the matte model (from "
     "GitHub) once.",
     kModelHosts,
     "In the app, after you say yes. The command line fetches the speech model the first time a transcript needs "
     "it.",
     "Models already downloaded keep working; transcripts and the matte wait for a model that isn't here.",
     "Model downloads are off in Privacy settings.", Online::models, true, true, true},
    {"renderer", "Graphics renderer",
     "Nothing about you: it downloads Node and HyperFrames once.", kRendererHosts,
     "When you choose Download for the graphics renderer (or `models download renderer`).",
     "Visuals the built-in renderer draws keep working.", "The renderer download is off in Privacy settings.",
     Online::renderer, true, true, true},
    {"pageCapture", "Page capture",
     "Loads the web page you name, as a browser would: that site sees this computer's address and a browser's "
     "usual request. Nothing is kept between pages.",
     kPageHosts, "When you capture a page, or an agent does after you agree.", "Captures you already made stay in the project.",
     "Page capture is off in Privacy settings.", Online::page_capture, true, true, true},
    {"cloudLink", "Cloud Link",
     "Only for a video you send to a link: the video itself (rendered for the link), its title, length and size, "
     "and your account's sign-in token. The upload goes to cloud storage; on the server, Mux turns it into the "
     "stream the link plays. Your list of links and Delete ask Nimbrello's cloud too.",
     kCloudLinkHosts,
     "When you export to Cloud Link, resume or cancel an upload, open your list of links or delete one.",
     "Export can't send to Cloud Link. Links you already made keep playing until they're deleted, on the "
     "service's web site or with this switch back on.",
     "Cloud Link is off in Privacy settings.", Online::cloud_link, true, true, true},
    {"epidemic", "Epidemic Sound",
     "Not in this version. When it comes: the words you search for music with, and the tracks you use.", {},
     "Not in this version.", "", "Epidemic Sound is off in Privacy settings.", Online::epidemic, true, false, true},
}};
// clang-format on

constexpr bool table_is_in_order() {
  // entry() finds a row by the service's number and key() takes its word from word_of(), so a row
  // out of place or with another key would describe the wrong service. The check runs at compile
  // time: with two rows swapped, the build stops at the static_assert.
  for (std::size_t i = 0; i < kAllServices.size(); ++i)
    if (kEntries[i].service != kAllServices[i] || kEntries[i].key != word_of(kAllServices[i])) return false;
  return true;
}
static_assert(table_is_in_order());

// A privacy file is a few hundred bytes; anything far larger is not one (and a device must not be read).
constexpr std::size_t kMaxFileBytes = 1 << 20;

// The line goes in as an argument, not as the format, so braces in a path or an error text print
// as they are.
void log_to_stderr(std::string_view line) { fmt::print(stderr, "{}\n", line); }

// Creates the file's folder with its parents and replaces the file atomically with the file form.
Result<void, IoError> write_switches(const fs::path& file, const Switches& switches) {
  if (has_nul_byte(file)) return unexpected(IoError::from(std::make_error_code(std::errc::invalid_argument)));
  const fs::path folder = parent_or_dot(file);
  if (!folder.empty()) {
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec) return unexpected(IoError::from(ec));
  }
  // With an atomic replacement a reader sees the old file or the new one, not a half-written one
  // that could count as unreadable.
  auto written = write_atomically(to_pretty(JsonCodec<Switches>::write(switches)), file);
  if (!written) return unexpected(IoError::from(written.error()));
  return {};
}

}  // namespace

std::string_view key(Online service) { return word_of(service); }
std::optional<Online> from_key(std::string_view key) { return from_word<Online>(key); }
const Entry& entry(Online service) { return kEntries[static_cast<std::size_t>(service)]; }
std::string_view off_line(Online service) { return entry(service).off_note; }

Switches Switches::all_off() { return Switches{std::vector<Online>(kAllServices.begin(), kAllServices.end())}; }

// Builds the new list by going through kAllServices, so it comes out in that order and without
// repeats, whatever this one held. This object is unchanged. With fal off, with(Online::auphonic,
// false) gives off = {fal, auphonic}.
Switches Switches::with(Online service, bool on) const {
  Switches out;
  for (const Online s : kAllServices) {
    const bool off_now = s == service ? !on : !is_on(s);
    if (off_now) out.off.push_back(s);
  }
  return out;
}

// A service is on unless listed in off, so an empty list means all are on.
bool Switches::is_on(Online service) const {
  for (const Online s : off)
    if (s == service) return false;
  return true;
}

std::string Switches::describe() const {
  std::string out;
  for (const Online s : kAllServices) {
    if (!out.empty()) out += ',';
    out += fmt::format("{}:{}", key(s), is_on(s) ? "on" : "off");
  }
  return out;
}

fs::path file_in(const fs::path& folder) { return folder / "privacy.json"; }

// Gives nothing when the file is there but can't be used, with the reason put in problem, which
// may be null. A missing file is not a failure: it gives the defaults. Held relies on the
// difference, as a failure makes it fall back to the last good read or to everything off.
std::optional<Switches> read_file(const fs::path& path, std::string* problem) {
  auto fail = [&](std::string why) -> std::optional<Switches> {
    if (problem) *problem = std::move(why);
    return std::nullopt;
  };
  if (has_nul_byte(path)) return fail("the path holds a NUL byte");
  // O_NONBLOCK keeps the open from waiting when the path is a pipe nobody writes to. O_CLOEXEC
  // keeps the descriptor out of programs started meanwhile.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    if (errno == ENOENT || errno == ENOTDIR) return Switches::defaults();
    return fail(std::error_code(errno, std::generic_category()).message());
  }
  std::string bytes;
  // From here to the close a failure is noted in why instead of returned, so that the descriptor
  // is closed on the failing ways too.
  std::string why;
  struct stat st {};
  // Asks about the opened descriptor, not the path, so the kind checked is that of the very file
  // read from.
  if (::fstat(fd, &st) != 0) {
    why = std::error_code(errno, std::generic_category()).message();
  } else if (!S_ISREG(st.st_mode)) {
    why = "not a regular file";
  } else {
    char buffer[8192];
    for (;;) {
      const ssize_t n = ::read(fd, buffer, sizeof buffer);
      if (n < 0) {
        if (errno == EINTR) continue;
        why = std::error_code(errno, std::generic_category()).message();
        break;
      }
      if (n == 0) break;
      bytes.append(buffer, static_cast<std::size_t>(n));
      // Counted while reading, as a file can grow after the fstat. At most one buffer, 8,192
      // bytes, is held beyond the limit.
      if (bytes.size() > kMaxFileBytes) {
        why = "the file is too large";
        break;
      }
    }
  }
  ::close(fd);
  if (!why.empty()) return fail(std::move(why));
  auto json = parse_bytes(bytes);
  if (!json) return fail(json.error().to_string());
  auto read = JsonCodec<Switches>::read(*json);
  if (!read) return fail(read.error().to_string());
  return *read;
}

Result<void, IoError> write_file(const fs::path& folder, const Switches& switches) {
  return write_switches(file_in(folder), switches);
}

Held::Held(Log log) : log_(log ? std::move(log) : Log(log_to_stderr)) {}

// Forgets what came from the former file: its last good read must not stand in for a new file that
// can't be read. A set() already under way keeps the path it copied and still writes there.
void Held::follow_file(const fs::path& path) {
  std::lock_guard lock(mutex_);
  path_ = path;
  switches_ = Switches::defaults();
  stamp_.reset();
  last_read_.reset();
}

std::optional<fs::path> Held::followed_file() const {
  std::lock_guard lock(mutex_);
  return path_;
}

// The caller must hold mutex_, since last_read_ is used, and path_ must be set. Switches once read
// stay in force; without them all services go off rather than on, so damage to the file doesn't
// turn on something the user switched off.
Switches Held::after_bad_read_locked(const std::string& problem) {
  log_(fmt::format(
      "privacy file {} could not be read ({}); {}", path_->string(), problem,
      last_read_ ? "keeping the switches last read from it" : "every outside service stays off until it can be read"));
  return last_read_.value_or(Switches::all_off());
}

Switches Held::current() {
  std::lock_guard lock(mutex_);
  if (!path_) return Switches::defaults();
  struct stat st {};
  if (has_nul_byte(*path_) || ::stat(path_->c_str(), &st) != 0) {
    // No file is the defaults, whatever was read or set before (a set leaves no stamp behind it).
    switches_ = Switches::defaults();
    stamp_.reset();
    return switches_;
  }
  const Stamp now{static_cast<std::int64_t>(st.st_mtim.tv_sec), static_cast<std::int64_t>(st.st_mtim.tv_nsec),
                  static_cast<std::uint64_t>(st.st_size)};
  // Same time and size, so no read is needed. While the file stays the same a call costs one stat,
  // and an edit by another process that changes either is picked up at the next call.
  if (stamp_ && *stamp_ == now) return switches_;
  std::string problem;
  if (auto read = read_file(*path_, &problem)) {
    switches_ = *read;
    last_read_ = std::move(read);
  } else {
    switches_ = after_bad_read_locked(problem);
  }
  // The stamp was taken before the read, so a later change that alters time or size leads to a
  // fresh read next time. It is kept after a bad read too, so that current() logs the same damage
  // once and not at each call.
  stamp_ = now;
  return switches_;
}

Result<void, Refused> Held::check(Online service) {
  if (current().is_on(service)) return {};
  return unexpected(Refused{service});
}

Result<Switches, IoError> Held::set(Online service, bool on) {
  // Held from the read to the write, so two sets at once can't both start from the same file and
  // lose one change. mutex_ is not held over the file work, which lets current() go on answering.
  std::lock_guard serial(set_mutex_);
  std::optional<fs::path> path = followed_file();
  if (!path) return unexpected(IoError::other("no privacy file is followed"));

  std::string problem;
  // Starts from the file rather than from switches_, to keep a change another process has written
  // since the last read.
  std::optional<Switches> base = read_file(*path, &problem);
  if (!base) {
    std::lock_guard lock(mutex_);
    base = after_bad_read_locked(problem);
  }
  // When the file can't be read and never was, base is all off: turning fal on then writes fal on
  // and the rest off.
  const Switches next = base->with(service, on);

  // Written to the followed file itself, whatever its name.
  if (auto written = write_switches(*path, next); !written) return unexpected(std::move(written).error());

  std::lock_guard lock(mutex_);
  // switches_ is left as it was; clearing the stamp makes the next current() read the new file,
  // even if its time and size happen to equal the old ones.
  stamp_.reset();
  return next;
}

Held& held() {
  // Made at the first use, once even when several threads arrive together; the free functions
  // below share it.
  static Held the_switches;
  return the_switches;
}

void follow_file(const fs::path& path) { held().follow_file(path); }
std::optional<fs::path> followed_file() { return held().followed_file(); }
Switches current() { return held().current(); }
bool is_on(Online service) { return held().is_on(service); }
Result<void, Refused> check(Online service) { return held().check(service); }
Result<Switches, IoError> set(Online service, bool on) { return held().set(service, on); }

}  // namespace online

Result<online::Switches, DecodeError> JsonCodec<online::Switches>::read(const Json& j) {
  online::Switches out;
  const Object* file = j.as_object();
  if (!file) return unexpected(DecodeError::create("the privacy file is not a JSON object"));
  const Json* switches = file->find("switches");
  // An object without a usable "switches" part reads as no service being off, while a file that
  // isn't an object at all fails above.
  if (!switches || !switches->as_object()) return out;
  const Obj o(*switches->as_object());
  // A switch holding anything but true or false was not written by us: its service stays off.
  for (const online::Online s : online::kAllServices) {
    // A service the file doesn't mention stays on, and a key naming no service isn't looked at.
    // {"switches":{"fal":false,"models":"yes"}} gives off = {fal, models}.
    const Json* value = o.raw(online::key(s));
    if (value && !(value->as_bool() && *value->as_bool())) out.off.push_back(s);
  }
  return out;
}

Json JsonCodec<online::Switches>::write(const online::Switches& switches) {
  ObjOut keys;
  for (const online::Online s : online::kAllServices) keys.put(online::key(s), switches.is_on(s));
  return Json::from(ObjOut().put_json("switches", Json::from(std::move(keys))).put("version", std::int64_t{1}));
}

}  // namespace corvelin
