/*
 * Sends a file to cloud storage in numbered parts and keeps a JSON checkpoint on disk, so that a
 * later run can carry on. send_parts takes the missing parts from the checkpoint, has them signed
 * in batches and sends them one by one through send_part, recording and saving each part before it
 * reports progress. reconcile is for a checkpoint left by an earlier run: its Resume result is
 * what send_parts continues from. Control is the state shared between threads: send_part registers
 * its current request there, and set cancels that request. RetryPolicy gives both paths their
 * delays and timestamps.
 */
#include "app/cloud_link/upload.h"

#include <sys/stat.h>
#include <sys/types.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <limits>
#include <thread>

#include <fmt/format.h>

#include "app/cloud_link/link_words.h"
#include "core/files/atomic_write.h"
#include "core/files/project_folder.h"
#include "core/files/read_whole_file.h"
#include "core/json/obj.h"
#include "core/json/obj_out.h"
#include "core/json/parse.h"
#include "core/json/writer.h"

namespace corvelin::app::cloud_link::upload {

namespace {

constexpr mode_t kPrivateFile = 0600;

// Near today's times a double steps by about 0.24 microseconds, so the nanoseconds are rounded and
// two results should be compared with a tolerance.
double seconds_of(const std::timespec& t) {
  if (t.tv_sec < 0) return 0;
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// Restores the ascending order that completed_parts promises, after an append or after taking over
// the cloud's list. Equal part numbers keep their order.
void sort_parts(std::vector<Part>& parts) {
  std::stable_sort(parts.begin(), parts.end(),
                   [](const Part& a, const Part& b) { return a.part_number < b.part_number; });
}

// One character of the id at a time: a multi-byte UTF-8 character becomes one "_".
std::string file_stem(std::string_view upload_id) {
  std::string stem;
  for (unsigned char c : upload_id) {
    // Dots and slashes are replaced too, so an id can't lead out of the folder: "../x" becomes
    // "___x". The mapping isn't one to one, as "a.b" and "a_b" both give "a_b".
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-') {
      stem.push_back(static_cast<char>(c));
    } else if ((c & 0xC0) != 0x80) {
      // Only a byte that starts a character gets here. "é" is C3 A9: C3 adds the "_", and A9, a
      // continuation byte, adds nothing.
      stem.push_back('_');
    }
  }
  return stem;
}

// A folder that is missing or can't be opened gives an empty list, so a first run needs no setup.
// One bad file never hides the others.
std::vector<Checkpoint> read_folder(const std::filesystem::path& folder) {
  std::vector<Checkpoint> out;
  std::error_code error;
  std::filesystem::directory_iterator it(folder, error);
  if (error) return out;
  for (const std::filesystem::directory_iterator end; it != end; it.increment(error)) {
    if (error) break;
    const std::filesystem::path& path = it->path();
    // The match is exact and looks at the last extension only: "caps.JSON" is passed over, and so
    // is ".x.json.tmp-1", whose extension is ".tmp-1".
    if (path.extension().native() != ".json") continue;
    auto bytes = read_whole_file(path);
    if (!bytes) continue;
    auto parsed = parse_bytes(*bytes);
    if (!parsed) continue;
    if (auto checkpoint = Checkpoint::from_json(*parsed)) out.push_back(std::move(*checkpoint));
  }
  return out;
}

}  // namespace

// Works from the outside in: the call for the parent comes first, so mkdir always finds the folder
// above it in place. Folders that already exist keep their mode.
Result<void, std::error_code> make_private_folder(const std::filesystem::path& folder) {
  std::error_code error;
  if (std::filesystem::is_directory(folder, error)) return {};
  // The parent of "/" is "/" itself, so without the comparison the recursion would not end there.
  if (folder.has_parent_path() && folder.parent_path() != folder) TRY(make_private_folder(folder.parent_path()));
  // EEXIST counts as success because another thread or process may have made the folder since the
  // check above.
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
    return unexpected(std::error_code(errno, std::generic_category()));
  }
  return {};
}

// Rounds up: 10,485,761 bytes in parts of 5,242,880 give 2 and a remainder of 1, so 3 parts.
// Testing the remainder avoids the overflow that adding to size_bytes first could cause. A part
// size of 0 gives no parts instead of a division by zero.
std::uint64_t Checkpoint::part_count() const {
  if (part_size_bytes == 0) return 0;
  return size_bytes / part_size_bytes + (size_bytes % part_size_bytes != 0 ? 1 : 0);
}

std::uint64_t Checkpoint::part_offset(std::uint64_t n) const {
  if (n == 0) return 0;
  const std::uint64_t index = n - 1;
  // A product that would overflow becomes the largest value instead of wrapping round to a small
  // offset. part_length then sees an offset at or past the end and returns 0.
  if (part_size_bytes != 0 && index > std::numeric_limits<std::uint64_t>::max() / part_size_bytes) {
    return std::numeric_limits<std::uint64_t>::max();
  }
  return index * part_size_bytes;
}

std::uint64_t Checkpoint::part_length(std::uint64_t n) const {
  const std::uint64_t offset = part_offset(n);
  // Must come before the subtraction, which would wrap for an offset past the end. With the sizes
  // above, part 3 starts at 10,485,760 and has 1 byte; part 4 has 0.
  if (offset >= size_bytes) return 0;
  return std::min(part_size_bytes, size_bytes - offset);
}

// Goes by part number alone; the recorded sizes and ETags play no role. Searching a sorted copy
// keeps the result right even when completed_parts was read from a file in another order, and
// duplicates or numbers past part_count do no harm.
std::vector<std::uint64_t> Checkpoint::missing() const {
  std::vector<std::uint64_t> numbers;
  const std::uint64_t count = part_count();
  std::vector<std::uint64_t> done;
  for (const Part& part : completed_parts) done.push_back(part.part_number);
  std::sort(done.begin(), done.end());
  for (std::uint64_t n = 1; n <= count; ++n) {
    if (!std::binary_search(done.begin(), done.end(), n)) numbers.push_back(n);
  }
  return numbers;
}

// Adds the sizes recorded in the entries, not the lengths that follow from the part numbers, so an
// entry recorded with size 0 adds nothing.
std::uint64_t Checkpoint::bytes_sent() const {
  std::uint64_t sum = 0;
  for (const Part& part : completed_parts) sum += part.size_bytes;
  return sum;
}

Json part_json(const Part& part) {
  return Json::from(
      ObjOut().put("partNumber", part.part_number).put("etag", part.etag).put("sizeBytes", part.size_bytes));
}

// The keys must stay the same as those from_json reads, or uploads already saved can't be resumed.
Json Checkpoint::to_json() const {
  Array parts;
  for (const Part& part : completed_parts) parts.push_back(part_json(part));
  return Json::from(ObjOut()
                        .put("apiBase", api_base)
                        .put("uploadId", upload_id)
                        .put("videoId", video_id)
                        .put("shareUrl", share_url)
                        .put("title", title)
                        .put("file", project_folder::path_string(file))
                        .put("sizeBytes", size_bytes)
                        .put("sha256", sha256)
                        .put("fileModified", file_modified)
                        .put("partSizeBytes", part_size_bytes)
                        .put_json("completedParts", Json(std::move(parts)))
                        .put("expiresAt", expires_at)
                        .put("updatedAt", updated_at));
}

// The first required key that is missing or has the wrong type ends the read with an error. The
// optional keys have defaults for when they are absent, but a title that is a number still fails.
Result<Checkpoint, DecodeError> Checkpoint::from_json(const Json& j) {
  const Obj o = TRY(Obj::of(j));
  Checkpoint c;
  c.api_base = TRY(o.req<std::string>("apiBase"));
  c.upload_id = TRY(o.req<std::string>("uploadId"));
  c.video_id = TRY(o.req<std::string>("videoId"));
  c.share_url = TRY(o.req<std::string>("shareUrl"));
  c.title = TRY(o.get_or<std::string>("title", ""));
  c.file = std::filesystem::path(TRY(o.req<std::string>("file")));
  c.size_bytes = TRY(o.req<std::uint64_t>("sizeBytes"));
  c.sha256 = TRY(o.req<std::string>("sha256"));
  c.file_modified = TRY(o.get_or<double>("fileModified", 0.0));
  c.part_size_bytes = TRY(o.req<std::uint64_t>("partSizeBytes"));
  // The parts are read more leniently than the rest: a missing list counts as empty and a damaged
  // entry is skipped. Such a part then shows up in missing() and is sent again, so the upload as a
  // whole isn't lost.
  if (const Json* parts = o.raw("completedParts"); parts && parts->as_array()) {
    for (const Json& element : *parts->as_array()) {
      const Object* part = element.as_object();
      if (!part) continue;
      const Obj p(*part);
      auto number = p.lenient<std::uint64_t>("partNumber");
      auto etag = p.lenient<std::string>("etag");
      auto size = p.lenient<std::uint64_t>("sizeBytes");
      if (number && etag && size) c.completed_parts.push_back(Part{std::move(*etag), *number, *size});
    }
  }
  c.expires_at = TRY(o.get_or<std::string>("expiresAt", ""));
  c.updated_at = TRY(o.get_or<double>("updatedAt", 0.0));
  return c;
}

double modified(const struct stat& metadata) {
  return seconds_of(std::timespec{metadata.st_mtim.tv_sec, metadata.st_mtim.tv_nsec});
}

Store Store::standard() { return Store(cloud_link_view::store()); }

std::filesystem::path Store::path(std::string_view upload_id) const {
  return folder_ / (file_stem(upload_id) + ".json");
}

// The folder is made here and not in the constructor, so a store that is only read leaves no
// folder behind.
Result<void, std::error_code> Store::write(const Checkpoint& checkpoint) const {
  TRY(make_private_folder(folder_));
  const std::filesystem::path target = path(checkpoint.upload_id);
  return write_atomically_with_mode(to_pretty(checkpoint.to_json()) + "\n", target, atomic_temporary_path(target),
                                    kPrivateFile);
}

void Store::remove(std::string_view upload_id) const {
  std::error_code ignored;
  std::filesystem::remove(path(upload_id), ignored);
}

std::vector<Checkpoint> Store::load_all(std::string_view api_base) const {
  std::vector<Checkpoint> all_of_them = all();
  // The address must match to the letter; one with an extra "/" at the end counts as another
  // service.
  std::erase_if(all_of_them, [&](const Checkpoint& c) { return c.api_base != api_base; });
  // strong_order ranks every double, NaN included, where a plain "<" would break the ordering the
  // sort relies on. Checkpoints with equal times keep their listing order.
  std::stable_sort(all_of_them.begin(), all_of_them.end(), [](const Checkpoint& a, const Checkpoint& b) {
    return std::strong_order(a.updated_at, b.updated_at) < 0;
  });
  return all_of_them;
}

std::vector<Checkpoint> Store::all() const { return read_folder(folder_); }

PolicyClock PolicyClock::system() {
  return PolicyClock{[] {
                       // Zeroed first, so a failed clock call reads as 1970 and not as random
                       // memory.
                       std::timespec t{};
                       ::clock_gettime(CLOCK_REALTIME, &t);
                       return t;
                     },
                     [](double seconds) {
                       if (seconds > 0) std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
                     }};
}

double RetryPolicy::delay(std::uint32_t attempt, std::optional<double> retry_after) const {
  // A usable Retry-After is returned without jitter and may be longer than cap: 120 becomes 60
  // even when cap is 30. A negative, infinite or NaN value falls through to the backoff.
  if (retry_after && std::isfinite(*retry_after) && *retry_after >= 0) return std::min(*retry_after, 60.0);
  // Attempt 0 is treated like attempt 1. The exponent stops at 16, so the power never goes above
  // 65,536 however high the attempt.
  const std::uint32_t n = std::min<std::uint32_t>(attempt == 0 ? 0 : attempt - 1, 16);
  double d = base * std::ldexp(1.0, static_cast<int>(n));
  // This matters for NaN most of all: std::min would hand it through, since every comparison with
  // NaN is false.
  if (!std::isfinite(d)) d = std::numeric_limits<double>::max();
  d = std::min(d, cap);
  const std::timespec t = clock.now();
  // Uses the last three digits of the nanoseconds: 0 gives 0.5 and 999 gives 0.9995. With base 1
  // and cap 30, attempt 6 works out as 32, is capped to 30 and waits 15 to just under 30 seconds.
  const double factor = t.tv_sec < 0 ? 0.5 : 0.5 + static_cast<double>(t.tv_nsec % 1000) / 2000.0;
  return d * factor;
}

double RetryPolicy::now_seconds() const { return seconds_of(clock.now()); }

Mode Control::mode() const {
  std::lock_guard lock(mode_mutex_);
  return mode_;
}

// The mode is stored before the request is cancelled. send_part reads the mode as soon as its
// request returns, so it reports Stopped; in the other order it could take the broken request for
// a fault and try again.
void Control::set(Mode mode) {
  {
    std::lock_guard lock(mode_mutex_);
    if (mode_ != Mode::cancelled) mode_ = mode;
  }
  std::lock_guard lock(wire_mutex_);
  if (in_flight_) in_flight_->cancel();
}

// Shared ownership keeps the watch alive while set cancels it. Passing null after a request means
// that a later set has nothing to cancel.
void Control::on_wire(std::shared_ptr<net::DownloadWatch> watch) {
  std::lock_guard lock(wire_mutex_);
  in_flight_ = std::move(watch);
}

// Stopped never comes from here, since a stop is read from Control and not from a service answer.
// Every other kind of error keeps only its text.
UploadError UploadError::from(const CloudError& error) {
  if (error.is<CloudError::SignedOut>()) return {SignedOut{}};
  if (error.is<CloudError::Gone>()) return {Gone{}};
  return {Failed{error.message()}};
}

std::string UploadError::message() const {
  // One overload for each alternative: adding a kind of error to the variant won't compile until
  // it has its words here.
  struct Words {
    std::string operator()(const Stopped& e) const { return e.mode == Mode::cancelled ? "Cancelled." : "Paused."; }
    std::string operator()(const SignedOut&) const { return CloudError{CloudError::SignedOut{}}.message(); }
    std::string operator()(const Gone&) const {
      return "The cloud no longer has this upload: it expired or was cancelled.";
    }
    std::string operator()(const Failed& e) const { return e.message; }
  };
  return std::visit(Words{}, value);
}

// Worked out from the whole checkpoint, so after a resume the progress includes the parts sent in
// earlier runs.
Sent Sent::of(const Checkpoint& checkpoint) {
  return Sent{checkpoint.bytes_sent(), checkpoint.size_bytes, checkpoint.completed_parts.size(),
              checkpoint.part_count()};
}

namespace {

std::optional<double> wait_of(const CloudError& error) {
  if (const auto* t = std::get_if<CloudError::Transient>(&error.value)) return t->wait;
  return std::nullopt;
}

// A service request under the retry rule: a Transient answer is tried again after the policy's delay while
// attempts remain and the mode still runs; the last answer stands.
template <class Call>
auto with_retries(const RetryPolicy& policy, const Control& control, Call&& call) -> decltype(call()) {
  std::uint32_t attempt = 1;
  for (;;) {
    auto answer = call();
    // With 6 attempts this makes at most 6 calls and 5 sleeps. A policy with 0 attempts still
    // makes one call.
    if (answer || !answer.error().template is<CloudError::Transient>() || attempt >= policy.attempts) return answer;
    // The mode is read before the sleep and not after it, so a stop set during the sleep is
    // noticed once the next call has answered. The caller then gets that Transient answer, not
    // Stopped.
    if (control.mode() != Mode::running) return answer;
    policy.clock.sleep(policy.delay(attempt, wait_of(answer.error())));
    ++attempt;
  }
}

// Looks up by number, so the order of the cloud's reply doesn't matter. The pointer leads into
// urls and is valid only as long as that vector.
const PartUrl* signed_for(const std::vector<PartUrl>& urls, std::uint64_t n) {
  for (const PartUrl& url : urls) {
    if (url.part_number == n) return &url;
  }
  return nullptr;
}

UploadError failed(std::string message) { return {UploadError::Failed{std::move(message)}}; }

// Sends one part and returns its ETag. Each upload try counts towards the limit, including one
// refused for its signature, while the signing requests in between have their own count in
// with_retries.
Result<std::string, UploadError> send_part(const CloudClient& client, std::string_view token,
                                           const Checkpoint& checkpoint, std::uint64_t n, PartUrl url, Control& control,
                                           const RetryPolicy& policy) {
  const std::uint32_t max = std::max<std::uint32_t>(policy.attempts, 1);
  for (std::uint32_t attempt = 1;; ++attempt) {
    if (Mode mode = control.mode(); mode != Mode::running) return unexpected(UploadError{UploadError::Stopped{mode}});
    // Each try gets its own watch, so a cancel meant for one request can't reach the next.
    auto watch = std::make_shared<net::DownloadWatch>();
    control.on_wire(watch);
    auto answer = client.put_part(url, checkpoint.file, checkpoint.part_offset(n), checkpoint.part_length(n), *watch);
    control.on_wire(nullptr);
    // An ETag that came back after a stop is dropped: the resume finds the part in the cloud's list or sends it.
    if (Mode mode = control.mode(); mode != Mode::running) return unexpected(UploadError{UploadError::Stopped{mode}});
    if (answer) return std::move(*answer);
    const CloudError& error = answer.error();
    // Stands before both retry branches, so the last try is followed by neither a new signature
    // nor a sleep. With 6 attempts, a part refused for its signature each time is signed again 5
    // times.
    if (attempt >= max) return unexpected(failed(fmt::format("{} (after {} tries)", error.message(), policy.attempts)));
    // The address needs a new signature, not a pause: only this part is signed again, and the next
    // try starts without a delay.
    if (error.code() == "signature") {
      auto again = with_retries(policy, control, [&] { return client.sign_parts(token, checkpoint.upload_id, {n}); });
      if (!again) return unexpected(UploadError::from(again.error()));
      const PartUrl* fresh = signed_for(*again, n);
      if (!fresh) return unexpected(failed(fmt::format("The cloud didn't sign part {} again.", n)));
      // Copied because fresh points into again, which ends with this block.
      url = *fresh;
      continue;
    }
    if (error.is<CloudError::Transient>()) {
      fmt::print(stderr, "corvelin-app: cloud link: part {} again after: {}\n", n, error.message());
      // The top of the loop reads the mode again after the sleep, so a stop set meanwhile ends the
      // part before another request goes out.
      policy.clock.sleep(policy.delay(attempt, wait_of(error)));
      continue;
    }
    return unexpected(UploadError::from(error));
  }
}

}  // namespace

Result<void, UploadError> send_parts(const CloudClient& client, std::string_view token, const Store& store,
                                     Checkpoint& checkpoint, Control& control, const RetryPolicy& policy,
                                     const std::function<void(const Sent&)>& on_sent,
                                     const std::function<void(const Checkpoint&)>& on_checkpoint) {
  for (;;) {
    if (Mode mode = control.mode(); mode != Mode::running) return unexpected(UploadError{UploadError::Stopped{mode}});
    // Worked out anew each round. The loop ends only because every part sent is added to
    // completed_parts: 60 parts go as batches of 25, 25 and 10.
    std::vector<std::uint64_t> batch = checkpoint.missing();
    if (batch.empty()) return {};
    if (batch.size() > kSignBatch) batch.resize(kSignBatch);
    auto urls = with_retries(policy, control, [&] { return client.sign_parts(token, checkpoint.upload_id, batch); });
    if (!urls) return unexpected(UploadError::from(urls.error()));
    for (std::uint64_t n : batch) {
      if (Mode mode = control.mode(); mode != Mode::running) return unexpected(UploadError{UploadError::Stopped{mode}});
      const PartUrl* url = signed_for(*urls, n);
      if (!url) return unexpected(failed(fmt::format("The cloud didn't sign part {}.", n)));
      // An error leaves the function here, but the parts before it are already recorded and saved,
      // so another call starts with this one.
      std::string etag = TRY(send_part(client, token, checkpoint, n, *url, control, policy));
      checkpoint.completed_parts.push_back(Part{std::move(etag), n, checkpoint.part_length(n)});
      sort_parts(checkpoint.completed_parts);
      checkpoint.updated_at = policy.now_seconds();
      // Saved before the callbacks run, so no progress is reported that a restart would lose. If
      // the save fails the upload ends, although the storage has the part.
      if (auto saved = store.write(checkpoint); !saved) {
        return unexpected(failed(fmt::format("The upload's progress couldn't be kept: {}", saved.error().message())));
      }
      if (on_sent) on_sent(Sent::of(checkpoint));
      if (on_checkpoint) on_checkpoint(checkpoint);
    }
  }
}

// Asks the cloud first and looks at the video file only if the upload is still open there.
// Complete and Dropped delete the checkpoint file; an error leaves it, so the caller can try again
// later.
Result<Reconciled, UploadError> reconcile(const CloudClient& client, std::string_view token, const Store& store,
                                          const Checkpoint& checkpoint, const RetryPolicy& policy) {
  static constexpr std::string_view kGoneWords = "The cloud no longer has this upload: it expired or was cancelled.";
  // Nobody else can reach this Control, so a pause or cancel of the job doesn't shorten these
  // retries.
  const Control always_running;
  auto status = with_retries(policy, always_running, [&] { return client.status(token, checkpoint.upload_id); });
  if (!status) {
    if (status.error().is<CloudError::Gone>()) {
      store.remove(checkpoint.upload_id);
      return Reconciled{Reconciled::Dropped{std::string(kGoneWords)}};
    }
    if (status.error().is<CloudError::SignedOut>()) return unexpected(UploadError{UploadError::SignedOut{}});
    return unexpected(failed(status.error().message()));
  }
  if (status->state == "aborted" || status->state == "expired") {
    store.remove(checkpoint.upload_id);
    return Reconciled{Reconciled::Dropped{std::string(kGoneWords)}};
  }
  if (status->state == "complete") {
    store.remove(checkpoint.upload_id);
    return Reconciled{Reconciled::Complete{checkpoint.clone()}};
  }
  struct stat metadata {};
  // The size must be equal and the time less than a second apart, which allows for a lost
  // fraction: 0.5 s passes, 1 s doesn't. The content isn't hashed again. A failed stat counts as a
  // changed file.
  if (::stat(checkpoint.file.c_str(), &metadata) == 0 &&
      static_cast<std::uint64_t>(metadata.st_size) == checkpoint.size_bytes &&
      std::fabs(modified(metadata) - checkpoint.file_modified) < 1) {
    Checkpoint resumed = checkpoint.clone();
    // Replaced and not merged: a part that only the checkpoint claims would otherwise never be
    // sent, and the finished file would have a hole.
    resumed.completed_parts = std::move(status->completed_parts);
    sort_parts(resumed.completed_parts);
    resumed.updated_at = policy.now_seconds();
    (void)store.write(resumed);
    // Returned even if the save above failed, as send_parts saves again after the next part it
    // sends.
    return Reconciled{Reconciled::Resume{std::move(resumed)}};
  }
  (void)client.abort(token, checkpoint.upload_id);
  // Without a matching file there is nothing to resume, so the checkpoint goes whatever the abort
  // above answered.
  store.remove(checkpoint.upload_id);
  return Reconciled{Reconciled::Dropped{"The video being sent changed or went, so its upload was cancelled."}};
}

}  // namespace corvelin::app::cloud_link::upload
