#include "media/io/net/url_session.h"

#include <curl/curl.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <mutex>
#include <system_error>

#include <fmt/format.h>

#include "core/files/file_descriptor.h"
#include "core/text/ascii_text.h"
#include "media/io/net/check_run.h"
#include "media/io/net/unique_suffix.h"

namespace corvelin::net {

namespace {

// How long a transfer waits for its socket before it looks at the watch again: a pause or a cancel stops the
// transfer well within a tenth of a second.
constexpr long kPollMilliseconds = 25;
constexpr long kMaxRedirects = 16;
constexpr std::size_t kUploadChunk = 64 * 1024;
constexpr long kDownloadBuffer = 256 * 1024;

void initialise_curl() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Cookies (in memory only), DNS answers, connections and TLS sessions, shared by the sessions made over it.
class Share {
 public:
  Share() : handle_(curl_share_init()) {
    curl_share_setopt(handle_, CURLSHOPT_LOCKFUNC, &Share::lock);
    curl_share_setopt(handle_, CURLSHOPT_UNLOCKFUNC, &Share::unlock);
    curl_share_setopt(handle_, CURLSHOPT_USERDATA, this);
    for (auto data : {CURL_LOCK_DATA_COOKIE, CURL_LOCK_DATA_DNS, CURL_LOCK_DATA_SSL_SESSION, CURL_LOCK_DATA_CONNECT}) {
      curl_share_setopt(handle_, CURLSHOPT_SHARE, data);
    }
  }
  ~Share() { curl_share_cleanup(handle_); }
  Share(const Share&) = delete;
  Share& operator=(const Share&) = delete;

  CURLSH* handle() const { return handle_; }

 private:
  static void lock(CURL*, curl_lock_data data, curl_lock_access, void* self) {
    static_cast<Share*>(self)->mutexes_[static_cast<std::size_t>(data) % kLocks].lock();
  }
  static void unlock(CURL*, curl_lock_data data, void* self) {
    static_cast<Share*>(self)->mutexes_[static_cast<std::size_t>(data) % kLocks].unlock();
  }

  static constexpr std::size_t kLocks = CURL_LOCK_DATA_LAST;
  CURLSH* handle_;
  std::array<std::mutex, kLocks> mutexes_;
};

// The share of every session but the check run's shared one. Never destroyed: sessions may outlive statics.
std::shared_ptr<Share> common_share() {
  static auto* share = new std::shared_ptr<Share>(std::make_shared<Share>());
  return *share;
}

// Loopback never goes through a proxy; the user's own exceptions are kept.
const std::string& no_proxy_list() {
  static const std::string list = [] {
    std::string hosts = "localhost,127.0.0.1,::1";
    for (const char* name : {"NO_PROXY", "no_proxy"}) {
      const char* value = std::getenv(name);
      if (value && *value) return hosts + "," + value;
    }
    return hosts;
  }();
  return list;
}

long milliseconds(double seconds, double fallback) {
  if (!std::isfinite(seconds) || seconds <= 0) seconds = fallback;
  constexpr double kLongest = static_cast<double>(std::numeric_limits<long>::max() / 1000);
  return static_cast<long>(std::min(seconds, kLongest) * 1000);
}

MediaError failed(std::string message) { return MediaError::failed(std::move(message)); }

std::string system_reason(int error) { return std::generic_category().message(error); }

// A header line curl can send as given: no line breaks or NUL that would end it early.
bool sendable(std::string_view text) { return text.find_first_of(std::string_view("\r\n\0", 3)) == text.npos; }

}  // namespace

struct URLSession::State {
  std::shared_ptr<Share> share;
  HeaderFields headers;
  double request_timeout = 60;
  double resource_timeout = 7 * 24 * 3600;
};

namespace {

// A transfer's byte limit, held to a successful answer only. Curl's own maximum file size can't serve: it refuses
// any answer whose Content-Length passes it before the status is looked at, so a 404 with a page longer than a
// small limit would read as a download too large. Here a 2xx answer that announces a longer body is refused as
// soon as its head is in, and one that sends more stops there; another answer keeps as much of its body as the
// limit holds and the rest is left unread, its status coming back as it is.
//
// The body of a failed answer (an error, or a redirect that is not followed) only explains the status, so it is
// read briefly: what comes within a short while of its head and no more than a small part, so a server that
// trickles an error page a byte at a time, or announces one and sends nothing, never holds the caller up.
struct BodyBound {
  static constexpr auto kFailedAnswerTime = std::chrono::seconds(2);
  static constexpr std::uint64_t kFailedAnswerBytes = 64 * 1024;

  std::optional<std::uint64_t> limit;
  bool following = true;    // redirects are followed, so a 3xx answer is not the last
  long status = -1;         // the answer the body so far belongs to
  std::uint64_t taken = 0;  // bytes of its body kept
  bool too_large = false;
  bool cut = false;  // a body other than a success's ended at its limit or its time
  // While a failed answer's body is read: when reading it ends.
  std::optional<std::chrono::steady_clock::time_point> failed_until;

  static bool success(long status) { return status >= 200 && status < 300; }
  bool failed_answer(long code) const { return code >= 400 || (code >= 300 && !following); }

  // At the end of an answer's head: false when it is a success that announces more than the limit.
  bool head_fits(CURL* easy) {
    long code = 0;
    curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &code);
    curl_off_t announced = -1;
    curl_easy_getinfo(easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &announced);
    if (limit && success(code) && announced > 0 && static_cast<std::uint64_t>(announced) > *limit) too_large = true;
    failed_until.reset();
    if (failed_answer(code)) failed_until = std::chrono::steady_clock::now() + kFailedAnswerTime;
    return !too_large;
  }

  // True once a failed answer's body has been read as long as it may be: the transfer ends there.
  bool failed_body_over() {
    if (!failed_until || std::chrono::steady_clock::now() < *failed_until) return false;
    cut = true;
    return true;
  }

  // How many of `length` more body bytes to keep; fewer than all when the limit is reached.
  std::size_t admit(CURL* easy, std::size_t length) {
    long code = 0;
    curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &code);
    if (code != status) {
      status = code;
      taken = 0;
    }
    if (failed_answer(code) && failed_body_over()) return 0;
    std::optional<std::uint64_t> most = limit;
    if (failed_answer(code)) most = std::min(most.value_or(kFailedAnswerBytes), kFailedAnswerBytes);
    std::size_t kept = length;
    if (most && length > *most - taken) {
      if (success(code)) {
        too_large = true;
        return 0;
      }
      cut = true;
      kept = static_cast<std::size_t>(*most - taken);
    }
    taken += kept;
    return kept;
  }
};

// One request's curl handles and the head it receives.
class Transfer {
 public:
  Transfer() : easy_(curl_easy_init()), multi_(curl_multi_init()) { error_[0] = '\0'; }
  ~Transfer() {
    if (added_) curl_multi_remove_handle(multi_, easy_);
    curl_multi_cleanup(multi_);
    curl_easy_cleanup(easy_);
    curl_slist_free_all(header_list_);
  }
  Transfer(const Transfer&) = delete;
  Transfer& operator=(const Transfer&) = delete;

  CURL* easy() const { return easy_; }

  // Everything common to the three operations.
  Result<void, MediaError> prepare(const URLSession::State& session, const URLRequest& request) {
    if (!easy_ || !multi_) return unexpected(failed("Couldn't start the transfer"));
    if (request.url.find('\0') != std::string::npos)
      return unexpected(failed(fmt::format("Not a URL: {}", request.url)));
    CURLU* parsed = curl_url();
    bool refused = !parsed || curl_url_set(parsed, CURLUPART_URL, request.url.c_str(), 0) != CURLUE_OK;
    std::string scheme;
    if (char* text = nullptr; !refused && curl_url_get(parsed, CURLUPART_SCHEME, &text, 0) == CURLUE_OK) {
      scheme = ascii_lowered(text);
      curl_free(text);
    }
    curl_url_cleanup(parsed);
    if (refused) return unexpected(failed(fmt::format("Not a URL: {}", request.url)));
    // Only HTTP: a stored address must never read a local file or speak another protocol.
    if (scheme != "http" && scheme != "https") {
      return unexpected(failed(fmt::format("{} didn't answer over HTTP", request.url)));
    }

    curl_easy_setopt(easy_, CURLOPT_URL, request.url.c_str());
    curl_easy_setopt(easy_, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy_, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy_, CURLOPT_FOLLOWLOCATION, request.follow_redirects ? 1L : 0L);
    bound_.following = request.follow_redirects;
    curl_easy_setopt(easy_, CURLOPT_MAXREDIRS, kMaxRedirects);
    curl_easy_setopt(easy_, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy_, CURLOPT_SHARE, session.share->handle());
    curl_easy_setopt(easy_, CURLOPT_COOKIEFILE, "");  // the cookie engine, in memory
    curl_easy_setopt(easy_, CURLOPT_ACCEPT_ENCODING, "");
    curl_easy_setopt(easy_, CURLOPT_NOPROXY, no_proxy_list().c_str());
    curl_easy_setopt(easy_, CURLOPT_ERRORBUFFER, error_);
    curl_easy_setopt(easy_, CURLOPT_HEADERFUNCTION, &Transfer::on_header);
    curl_easy_setopt(easy_, CURLOPT_HEADERDATA, this);

    long request_ms = milliseconds(request.timeout_interval.value_or(session.request_timeout), 60);
    curl_easy_setopt(easy_, CURLOPT_CONNECTTIMEOUT_MS, request_ms);
    curl_easy_setopt(easy_, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(easy_, CURLOPT_LOW_SPEED_TIME, std::max(1L, (request_ms + 999) / 1000));
    curl_easy_setopt(easy_, CURLOPT_TIMEOUT_MS, milliseconds(session.resource_timeout, 7 * 24 * 3600));

    HeaderFields fields = session.headers;
    for (const auto& [name, value] : request.headers) set_header_value(fields, value, name);
    for (const auto& [name, value] : fields) {
      if (name.empty() || !sendable(name) || !sendable(value)) continue;
      // "Name;" sends an empty value; "Name:" would remove the header.
      std::string line = value.empty() ? name + ";" : name + ": " + value;
      if (curl_slist* longer = curl_slist_append(header_list_, line.c_str())) header_list_ = longer;
    }
    curl_easy_setopt(easy_, CURLOPT_HTTPHEADER, header_list_);
    return {};
  }

  // Curl's form for leaving a header it would add out of the request.
  void omit_header(const char* removal) {
    if (curl_slist* longer = curl_slist_append(header_list_, removal)) header_list_ = longer;
    curl_easy_setopt(easy_, CURLOPT_HTTPHEADER, header_list_);
  }

  // Drives the transfer to its end, storing progress and reading the cancel flag after each wait that ends
  // without a result. False when the watch cancelled it.
  bool run(DownloadWatch& watch, bool counting_sent) {
    curl_multi_add_handle(multi_, easy_);
    added_ = true;
    for (;;) {
      int running = 0;
      CURLMcode performed = curl_multi_perform(multi_, &running);
      int queued = 0;
      while (CURLMsg* message = curl_multi_info_read(multi_, &queued)) {
        if (message->msg == CURLMSG_DONE && message->easy_handle == easy_) {
          result_ = message->data.result;
          report(watch, counting_sent);  // so a finished transfer never shows as partly done
          return true;
        }
      }
      if (performed != CURLM_OK) {
        result_ = CURLE_FAILED_INIT;
        std::snprintf(error_, CURL_ERROR_SIZE, "%s", curl_multi_strerror(performed));
        return true;
      }
      report(watch, counting_sent);
      if (watch.is_cancelled()) return false;
      if (bound_.failed_body_over()) {
        result_ = CURLE_WRITE_ERROR;  // a cut body: the answer stands (result())
        return true;
      }
      curl_multi_poll(multi_, nullptr, 0, kPollMilliseconds, nullptr);
    }
  }

  // The byte limit the sinks hold the body to (BodyBound).
  BodyBound& bound() { return bound_; }

  // The transfer's result; a body other than a success's that was cut at the limit is no failure.
  CURLcode result() const { return bound_.cut && result_ == CURLE_WRITE_ERROR ? CURLE_OK : result_; }
  // Libcurl's own sentence for the failure, except where a reused connection brought bytes that are no answer:
  // on a kept-alive connection those can only be what the server sent past an earlier answer's announced end
  // (curl would call them an answer of HTTP/0.9, a head too large to hold or a strange reply).
  std::string failure_text() const {
    long status = 0;
    curl_easy_getinfo(easy_, CURLINFO_RESPONSE_CODE, &status);
    long made = 1;
    curl_easy_getinfo(easy_, CURLINFO_NUM_CONNECTS, &made);
    const bool no_answer =
        result_ == CURLE_UNSUPPORTED_PROTOCOL || result_ == CURLE_WEIRD_SERVER_REPLY || result_ == CURLE_OUT_OF_MEMORY;
    if (status == 0 && made == 0 && no_answer) return std::string(kMoreThanAnnounced);
    return error_[0] ? std::string(error_) : curl_easy_strerror(result_);
  }

  // The final answer's head, or the failure when no HTTP answer came.
  Result<HTTPURLResponse, MediaError> response(const URLRequest& request) const {
    long status = 0;
    curl_easy_getinfo(easy_, CURLINFO_RESPONSE_CODE, &status);
    if (status == 0) return unexpected(failed(fmt::format("{} didn't answer over HTTP", request.url)));
    HTTPURLResponse response;
    char* effective = nullptr;
    curl_easy_getinfo(easy_, CURLINFO_EFFECTIVE_URL, &effective);
    response.url = effective && *effective ? effective : request.url;
    response.headers = head_.fields();
    response.status_code = status;
    return response;
  }

 private:
  static std::size_t on_header(char* data, std::size_t size, std::size_t count, void* self) {
    auto& transfer = *static_cast<Transfer*>(self);
    const std::string_view line(data, size * count);
    transfer.head_.feed(line);
    // The blank line that ends a head: a success that announces more than the limit goes no further.
    if ((line == "\r\n" || line == "\n") && !transfer.bound_.head_fits(transfer.easy_)) return 0;
    return size * count;
  }

  void report(DownloadWatch& watch, bool counting_sent) {
    char* at = nullptr;
    curl_easy_getinfo(easy_, CURLINFO_EFFECTIVE_URL, &at);
    if (at && reported_address_ != at) {
      reported_address_ = at;
      watch.report_address(reported_address_);
    }
    curl_off_t done = 0, expected = -1;
    curl_easy_getinfo(easy_, counting_sent ? CURLINFO_SIZE_UPLOAD_T : CURLINFO_SIZE_DOWNLOAD_T, &done);
    curl_easy_getinfo(easy_, counting_sent ? CURLINFO_CONTENT_LENGTH_UPLOAD_T : CURLINFO_CONTENT_LENGTH_DOWNLOAD_T,
                      &expected);
    watch.report(static_cast<std::uint64_t>(std::max<curl_off_t>(done, 0)),
                 expected >= 1 ? std::optional(static_cast<std::uint64_t>(expected)) : std::nullopt);
  }

  CURL* easy_;
  CURLM* multi_;
  curl_slist* header_list_ = nullptr;
  bool added_ = false;
  CURLcode result_ = CURLE_OK;
  char error_[CURL_ERROR_SIZE];
  HeadReader head_;
  BodyBound bound_;
  std::string reported_address_;
};

void set_method(CURL* easy, const std::string& method, bool has_body) {
  if (method == "HEAD") {
    curl_easy_setopt(easy, CURLOPT_NOBODY, 1L);
  } else if (method != (has_body ? "POST" : "GET")) {
    curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, method.c_str());
  }
}

// Gathers the body in memory, held to the transfer's byte limit (BodyBound).
struct MemorySink {
  std::string body;
  CURL* easy = nullptr;
  BodyBound* bound = nullptr;

  static std::size_t write(char* data, std::size_t size, std::size_t count, void* self) {
    auto& sink = *static_cast<MemorySink*>(self);
    const std::size_t length = size * count;
    const std::size_t kept = sink.bound->admit(sink.easy, length);
    sink.body.append(data, kept);
    return kept == length ? length : CURL_WRITEFUNC_ERROR;
  }

  void attach(Transfer& transfer, std::optional<std::uint64_t> limit) {
    easy = transfer.easy();
    bound = &transfer.bound();
    bound->limit = limit;
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &MemorySink::write);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, this);
  }
};

// Writes the body straight into the download's file, held to the transfer's byte limit (BodyBound).
struct FileSink {
  int fd = -1;
  CURL* easy = nullptr;
  BodyBound* bound = nullptr;
  int error = 0;

  static std::size_t write(char* data, std::size_t size, std::size_t count, void* self) {
    auto& sink = *static_cast<FileSink*>(self);
    const std::size_t length = size * count;
    const std::size_t kept = sink.bound->admit(sink.easy, length);
    if (auto written = write_all(sink.fd, std::string_view(data, kept)); !written) {
      sink.error = written.error().value();
      return CURL_WRITEFUNC_ERROR;
    }
    return kept == length ? length : CURL_WRITEFUNC_ERROR;
  }
};

// Reads a body of several pieces in order: memory pieces copied, file ranges read from disk as curl asks.
struct PiecesSource {
  struct Open {
    std::string_view bytes;  // a memory piece
    int fd = -1;             // or a file range
    std::uint64_t offset = 0;
    std::uint64_t remaining = 0;
  };
  std::vector<Open> pieces;
  std::size_t at = 0;

  static std::size_t read(char* buffer, std::size_t size, std::size_t count, void* self) {
    auto& source = *static_cast<PiecesSource*>(self);
    std::size_t room = size * count;
    while (source.at < source.pieces.size()) {
      Open& piece = source.pieces[source.at];
      if (piece.fd < 0) {
        if (piece.bytes.empty()) {
          ++source.at;
          continue;
        }
        std::size_t take = std::min(room, piece.bytes.size());
        std::memcpy(buffer, piece.bytes.data(), take);
        piece.bytes.remove_prefix(take);
        return take;
      }
      if (piece.remaining == 0) {
        ++source.at;
        continue;
      }
      std::size_t want = std::min<std::uint64_t>({room, kUploadChunk, piece.remaining});
      ssize_t n;
      do {
        n = ::pread(piece.fd, buffer, want, static_cast<off_t>(piece.offset));
      } while (n < 0 && errno == EINTR);
      if (n <= 0) return CURL_READFUNC_ABORT;
      piece.offset += static_cast<std::uint64_t>(n);
      piece.remaining -= static_cast<std::uint64_t>(n);
      return static_cast<std::size_t>(n);
    }
    return 0;
  }
};

}  // namespace

URLSession URLSession::make(const URLSessionConfiguration& configuration) {
  initialise_curl();
  auto state = std::make_shared<State>();
  state->share = common_share();
  for (const auto& [name, value] : configuration.http_additional_headers) {
    set_header_value(state->headers, value, name);
  }
  state->request_timeout = configuration.timeout_interval_for_request;
  state->resource_timeout = configuration.timeout_interval_for_resource;
  return URLSession(std::move(state));
}

URLSession& URLSession::shared() {
  static URLSession* session = [] {
    initialise_curl();
    auto state = std::make_shared<State>();
    state->share = running_tests() ? std::make_shared<Share>() : common_share();
    return new URLSession(std::move(state));
  }();
  return *session;
}

Result<DataAnswer, MediaError> URLSession::data(const URLRequest& request, DownloadWatch& watch,
                                                std::optional<std::uint64_t> byte_limit) const {
  Transfer transfer;
  TRY(transfer.prepare(*state_, request));
  if (request.http_body) {
    curl_easy_setopt(transfer.easy(), CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.http_body->size()));
    curl_easy_setopt(transfer.easy(), CURLOPT_POSTFIELDS, request.http_body->data());
  }
  set_method(transfer.easy(), request.http_method, request.http_body.has_value());
  MemorySink sink;
  sink.attach(transfer, byte_limit);
  if (!transfer.run(watch, false)) return unexpected(DownloadWatch::cancelled_error());
  if (transfer.bound().too_large) return unexpected(failed(std::string(kTooLarge)));
  if (transfer.result() != CURLE_OK) return unexpected(failed(transfer.failure_text()));
  auto response = TRY(transfer.response(request));
  return DataAnswer{std::move(sink.body), std::move(response)};
}

Result<DownloadAnswer, MediaError> URLSession::download(const URLRequest& request, DownloadWatch& watch,
                                                        std::optional<std::uint64_t> byte_limit) const {
  Transfer transfer;
  TRY(transfer.prepare(*state_, request));
  if (request.http_body) {
    curl_easy_setopt(transfer.easy(), CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.http_body->size()));
    curl_easy_setopt(transfer.easy(), CURLOPT_POSTFIELDS, request.http_body->data());
  }
  set_method(transfer.easy(), request.http_method, request.http_body.has_value());

  std::error_code error;
  std::filesystem::path folder = std::filesystem::temp_directory_path(error);
  if (error) return unexpected(failed(error.message()));
  std::filesystem::path file = folder / ("sv-engine-rvm-" + unique_suffix());
  FileDescriptor fd(::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (fd.get() < 0) return unexpected(failed(fmt::format("{}: {}", file.string(), system_reason(errno))));
  auto discard = [&](MediaError why) -> Result<DownloadAnswer, MediaError> {
    if (fd.get() >= 0) fd.close();
    std::filesystem::remove(file, error);
    return unexpected(std::move(why));
  };

  FileSink sink;
  sink.fd = fd.get();
  sink.easy = transfer.easy();
  sink.bound = &transfer.bound();
  sink.bound->limit = byte_limit;
  // Larger reads mean fewer writes and fewer turns of the progress loop on fast links.
  curl_easy_setopt(transfer.easy(), CURLOPT_BUFFERSIZE, kDownloadBuffer);
  curl_easy_setopt(transfer.easy(), CURLOPT_WRITEFUNCTION, &FileSink::write);
  curl_easy_setopt(transfer.easy(), CURLOPT_WRITEDATA, &sink);
  if (!transfer.run(watch, false)) return discard(DownloadWatch::cancelled_error());
  if (transfer.bound().too_large) return discard(failed(std::string(kTooLarge)));
  if (sink.error) return discard(failed(fmt::format("{}: {}", file.string(), system_reason(sink.error))));
  if (transfer.result() != CURLE_OK) return discard(failed(transfer.failure_text()));
  auto response = transfer.response(request);
  if (!response) return discard(std::move(response).error());
  if (fd.close() != 0) return discard(failed(fmt::format("{}: {}", file.string(), system_reason(errno))));
  return DownloadAnswer{std::move(file), std::move(response).value()};
}

Result<DataAnswer, MediaError> URLSession::upload(const URLRequest& request, const FileRange& range,
                                                  DownloadWatch& watch) const {
  return upload(request, std::vector<BodyPiece>{range}, watch);
}

Result<DataAnswer, MediaError> URLSession::upload(const URLRequest& request, const std::vector<BodyPiece>& pieces,
                                                  DownloadWatch& watch, std::optional<std::uint64_t> byte_limit) const {
  std::vector<FileDescriptor> files;
  PiecesSource source;
  std::uint64_t total = 0;
  for (const BodyPiece& piece : pieces) {
    if (const auto* bytes = std::get_if<std::string>(&piece)) {
      source.pieces.push_back({.bytes = *bytes, .fd = -1, .offset = 0, .remaining = 0});
      total += bytes->size();
      continue;
    }
    const FileRange& range = std::get<FileRange>(piece);
    auto refused = [&](int why) { return failed(fmt::format("{}: {}", range.path.string(), system_reason(why))); };
    FileDescriptor fd(::open(range.path.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0) return unexpected(refused(errno));
    struct stat facts {};
    if (::fstat(fd.get(), &facts) != 0) return unexpected(refused(errno));
    auto size = static_cast<std::uint64_t>(facts.st_size);
    if (range.offset > size || range.length > size - range.offset) {
      return unexpected(failed(fmt::format("{}: {} bytes from {} run past its end ({} bytes)", range.path.string(),
                                           range.length, range.offset, size)));
    }
    source.pieces.push_back({.bytes = {}, .fd = fd.get(), .offset = range.offset, .remaining = range.length});
    files.push_back(std::move(fd));
    total += range.length;
  }

  Transfer transfer;
  URLRequest bodiless = request;
  bodiless.http_body.reset();
  // Curl sends the length it is given; a caller's own Content-Length would repeat or contradict it, and a
  // 100-continue round trip only slows the upload down.
  std::erase_if(bodiless.headers,
                [](const auto& field) { return equals_ignoring_ascii_case(field.first, "Content-Length"); });
  TRY(transfer.prepare(*state_, bodiless));
  transfer.omit_header("Expect:");
  CURL* easy = transfer.easy();
  curl_easy_setopt(easy, CURLOPT_UPLOAD, 1L);
  curl_easy_setopt(easy, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(total));
  curl_easy_setopt(easy, CURLOPT_READFUNCTION, &PiecesSource::read);
  curl_easy_setopt(easy, CURLOPT_READDATA, &source);
  if (request.http_method != "PUT") curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, request.http_method.c_str());
  MemorySink sink;
  sink.attach(transfer, byte_limit);
  if (!transfer.run(watch, true)) return unexpected(DownloadWatch::cancelled_error());
  if (transfer.bound().too_large) return unexpected(failed(std::string(kTooLarge)));
  if (transfer.result() != CURLE_OK) return unexpected(failed(transfer.failure_text()));
  auto response = TRY(transfer.response(request));
  return DataAnswer{std::move(sink.body), std::move(response)};
}

}  // namespace corvelin::net
