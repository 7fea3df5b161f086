/*
 * Answers outside programs that list, read, create and update scripts over a loopback socket. A
 * door thread gathers heads; one that bears a live grant's token moves, with its connection and
 * the bytes received, to a detached thread, where `serve` collects the body and `run` makes the
 * JSON. The grants and the script service sit behind one lock, which the door only tries and a
 * call waits for; `DoorKeys` remembers the live tokens for when the lock is busy. `run` judges the
 * token again under the lock, since the door's view may be out of date.
 */
#include "app/agent_access_model/bridge.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <limits>
#include <optional>
#include <set>
#include <vector>

#include "api/transport/api_token.h"
#include "api/transport/head_door.h"
#include "core/files/file_descriptor.h"
#include "core/json/obj_out.h"
#include "core/json/parse.h"
#include "core/json/utf8.h"
#include "core/json/writer.h"
#include "core/numeric/saturating.h"
#include "core/text/unicode_text.h"
#include "core/thread_name.h"

namespace corvelin::app::agent_access::bridge {

namespace {

constexpr std::string_view kRequestLine = "POST /agent HTTP/1.1";
constexpr std::string_view kHeadEnd = "\r\n\r\n";

// Takes a name that `ascii_lower` has already folded, so capitals pass by way of that, while
// digits, underscores, spaces and the empty name do not pass.
bool is_header_name(std::string_view name) {
  return !name.empty() && std::ranges::all_of(name, [](char c) { return (c >= 'a' && c <= 'z') || c == '-'; });
}

std::string ascii_lower(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

// The content length, when it is written in decimal digits alone and within the body limit.
std::optional<std::size_t> content_length(std::string_view value) {
  // `all_of` is true of an empty range, so emptiness needs its own test. The digit test turns away
  // "+2" and "2 2" before the conversion.
  if (value.empty() || !std::ranges::all_of(value, [](char c) { return c >= '0' && c <= '9'; })) return std::nullopt;
  std::uint64_t length = 0;
  const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), length);
  // Two bounds meet here: a number too long for 64 bits fails the conversion, and one that fits
  // may still exceed the body limit, so 524288 passes and 524289 does not.
  if (error != std::errc{} || end != value.data() + value.size() || length > kMaxBodyBytes) return std::nullopt;
  return static_cast<std::size_t>(length);
}

// --- answers ---

std::string failure_answer(Failure failure) {
  // The keys go in alphabetical order, as in the other answers; the tests compare the text byte by
  // byte.
  return to_compact(Json::from(ObjOut().put("error", code(failure)).put("ok", false)));
}

Json summary_json(const service::Summary& s) {
  return Json::from(ObjOut()
                        .put("id", s.id)
                        .put("prompter_loaded", s.prompter_loaded)
                        .put("revision", s.revision)
                        .put("title", s.title)
                        .put("writer_dirty", s.writer_dirty)
                        .put("writer_open", s.writer_open));
}

Json page_json(const service::Page& page) {
  Array scripts;
  scripts.reserve(page.scripts.size());
  for (const service::Summary& s : page.scripts) scripts.push_back(summary_json(s));
  // On the last page there is no cursor, and the field is then written as null rather than left
  // out.
  return Json::from(ObjOut()
                        .put_json("next_cursor", page.next_cursor ? Json(page.next_cursor->text()) : Json())
                        .put("ok", true)
                        .put_json("scripts", Json(std::move(scripts))));
}

// --- tools ---

enum class Tool { list, read, create, update };

// One row per tool: a new tool needs a row here, a `Tool` value and a case in `call`. The alias is
// a second name for the same row, so both names give the same answer.
struct ToolRule {
  std::string_view name;
  std::string_view alias;
  Tool tool;
  std::array<std::string_view, 4> required;  // empty names unused
  std::array<std::string_view, 2> optional;
};

constexpr std::array<ToolRule, 4> kTools = {{
    {"script_list", "sv_list_scripts", Tool::list, {}, {"after", "limit"}},
    {"script_read", "sv_read_script", Tool::read, {"id"}, {}},
    {"script_create", "sv_create_draft", Tool::create, {"operation_id", "title", "markdown"}, {}},
    {"script_update", "sv_update_script", Tool::update, {"operation_id", "id", "expected_revision", "markdown"}, {}},
}};

const ToolRule* tool_named(std::string_view name) {
  for (const ToolRule& rule : kTools)
    if (rule.name == name || rule.alias == name) return &rule;
  return nullptr;
}

bool takes(const ToolRule& rule, std::string_view key) {
  return std::ranges::find(rule.required, key) != rule.required.end() ||
         std::ranges::find(rule.optional, key) != rule.optional.end();
}

// The arguments a tool may be called with, checked for keys and kinds; the service checks the bounds.
struct Arguments {
  std::optional<format::Uuid> id;
  std::optional<format::Uuid> after;
  std::optional<std::int64_t> limit;
  std::string operation_id;
  std::string title;
  std::string markdown;
  std::string expected_revision;
};

// A number written as an integer, or a float with no fractional part; beyond 64 bits it saturates.
std::optional<std::int64_t> whole_number(const Num& number) {
  if (const auto i = number.as_int_form()) return *i;
  // Plain digits are read as an integer, not through a double, which cannot hold each integer
  // beyond 2^53. Thus 99999999999999999999 becomes the largest 64-bit value and is left to the
  // service's bounds.
  if (const auto text = number.as_text_form(); text && text->find_first_of(".eE") == std::string_view::npos) {
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(text->data(), text->data() + text->size(), value);
    if (error == std::errc::result_out_of_range)
      return text->starts_with('-') ? std::numeric_limits<std::int64_t>::min()
                                    : std::numeric_limits<std::int64_t>::max();
    if (error == std::errc{} && end == text->data() + text->size()) return value;
    return std::nullopt;
  }
  // Fractions and exponents come here: 3.0 gives 3 and 1e2 gives 100, 2.5 fails because truncation
  // changes it, and 1e19 saturates.
  const std::optional<double> value = number.as_f64();
  if (!value || !std::isfinite(*value) || std::trunc(*value) != *value) return std::nullopt;
  return saturating_cast<std::int64_t>(*value);
}

Result<Arguments, Failure> read_arguments(const ToolRule& rule, const Object& arguments) {
  for (const Member& member : arguments)
    if (!takes(rule, member.key)) return unexpected(Failure::InvalidArguments);
  // The empty slots that pad a short row are skipped. Since a missing required key ends the
  // reading here, and an id that does not parse ends it below, `call` may dereference the id of a
  // read or an update.
  for (std::string_view key : rule.required)
    if (!key.empty() && !arguments.find(key)) return unexpected(Failure::InvalidArguments);
  Arguments out;
  for (const Member& member : arguments) {
    const std::string& key = member.key;
    if (key == "limit") {
      const Num* number = member.value.as_num();
      if (!number) return unexpected(Failure::InvalidArguments);
      // A whole number outside the service's range, such as 0, passes here and is refused there.
      out.limit = whole_number(*number);
      if (!out.limit) return unexpected(Failure::InvalidArguments);
      continue;
    }
    const auto* text = member.value.as_string();
    if (!text) return unexpected(Failure::InvalidArguments);
    if (key == "id" || key == "after") {
      auto id = format::Uuid::parse(*text);
      if (!id) return unexpected(Failure::InvalidArguments);
      (key == "id" ? out.id : out.after) = *std::move(id);
    } else if (key == "operation_id") {
      out.operation_id = *text;
    } else if (key == "title") {
      out.title = *text;
    } else if (key == "markdown") {
      out.markdown = *text;
    } else {
      out.expected_revision = *text;
    }
  }
  return out;
}

// The grant whose token the authorization carries: every live grant with a token of that length is compared
// over its whole length, so the time taken tells nothing of where a guess went wrong.
const grants::Connection* caller_of(std::string_view authorization, const grants::Store& store) {
  // "Bearer " alone takes seven characters, so a shorter value carries no token. A store that
  // failed to load admits nobody.
  if (authorization.size() < 7 || store.failure()) return nullptr;
  // The result points at a grant in the store, so it may be used only under the lock that guards
  // the store.
  for (const grants::Connection& grant : store.connections())
    if (grant.live() && api_token::bearer_matches(authorization, grant.token)) return &grant;
  return nullptr;
}

// Expects arguments that `read_arguments` made for this same rule. The permissions go on to the
// service, which decides whether the caller may read or write; the grant's id goes along with the
// two writing tools.
std::string call(const ToolRule& rule, const Arguments& args, const format::Uuid& grant,
                 std::optional<service::Permissions> permissions, State& state) {
  const service::Service& service = state.service;
  switch (rule.tool) {
    case Tool::list: {
      auto page = service.list(permissions, state.busy, args.after, args.limit.value_or(kDefaultListLimit));
      return page ? to_compact(page_json(*page)) : failure_answer(page.error());
    }
    case Tool::read: {
      auto snapshot = service.read(permissions, *args.id);
      if (!snapshot) return failure_answer(snapshot.error());
      return to_compact(Json::from(ObjOut().put_json("data", snapshot_json(*snapshot)).put("ok", true)));
    }
    case Tool::create: {
      auto made = service.create(grant, permissions, state.busy, args.operation_id, args.title, args.markdown);
      return made ? to_compact(mutation_json(*made)) : failure_answer(made.error());
    }
    case Tool::update: {
      auto made = service.update(grant, permissions, state.busy, args.operation_id, *args.id, args.expected_revision,
                                 args.markdown);
      return made ? to_compact(mutation_json(*made)) : failure_answer(made.error());
    }
  }
  return failure_answer(Failure::InvalidArguments);
}

// --- heads ---

// A whole head that keeps every rule: where its body starts, how long the body is and the authorization value.
struct Head {
  std::size_t body_start = 0;
  std::size_t content_length = 0;
  // A view into the buffer that was parsed: it must be used or copied before that buffer grows or
  // is moved away.
  std::string_view authorization;
};
using HeadParse = std::variant<Incomplete, Reject, Head>;

// The head rules of `parse`, judged as soon as the head is whole, whatever of the body has come.
HeadParse parse_head(std::string_view bytes) {
  // The bound is the limits of head and body added together, 8,192 + 524,288 = 532,480 bytes.
  if (bytes.size() > kMaxBufferBytes) return Reject{};
  if (bytes.size() < 4) return Incomplete{};
  const std::size_t head_end = bytes.find(kHeadEnd);
  if (head_end == std::string_view::npos) {
    // Without this, a sender that does not end its head could go on up to the whole buffer limit.
    if (bytes.size() >= kMaxHeadBytes) return Reject{};
    return Incomplete{};
  }
  // A long head can also come in one go with its end already there, so its length is checked here
  // as well.
  if (head_end > kMaxHeadBytes) return Reject{};
  const std::string_view head = bytes.substr(0, head_end);
  if (!utf8::is_valid(head)) return Reject{};

  // If the head is the request line alone, no line break is found, the loop does not run and the
  // missing content length refuses the head.
  std::size_t line_end = head.find("\r\n");
  if (head.substr(0, line_end) != kRequestLine) return Reject{};
  std::set<std::string, std::less<>> seen;
  std::optional<std::string_view> length_text;
  std::optional<std::string_view> authorization;
  // Each round starts two bytes past the last line break. The final line has no break left after
  // it, because the head was cut at the blank line, so `npos` takes the rest.
  while (line_end != std::string_view::npos) {
    const std::size_t start = line_end + 2;
    line_end = head.find("\r\n", start);
    const std::string_view line = head.substr(start, line_end == std::string_view::npos ? line_end : line_end - start);
    const std::size_t colon = line.find(':');
    if (colon == std::string_view::npos) return Reject{};
    std::string name = ascii_lower(line.substr(0, colon));
    if (!is_header_name(name)) return Reject{};
    const std::string_view value = trim_whitespace_and_newlines(line.substr(colon + 1));
    // Browsers put an origin on their POST requests, so a web page's call is turned away even with
    // a live token. A transfer encoding would set the body's extent by another rule than the
    // content length used here.
    if (name == "origin" || name == "transfer-encoding") return Reject{};
    if (name == "content-length") length_text = value;
    if (name == "authorization") authorization = value;
    // A repeated name refuses the whole head, whatever its letter case, so two content lengths
    // cannot compete. The name is moved into the set, so this test must stay after the comparisons
    // above.
    if (!seen.insert(std::move(name)).second) return Reject{};
  }
  if (!length_text || !authorization || authorization->size() > kMaxAuthorizationBytes) return Reject{};
  const std::optional<std::size_t> length = content_length(*length_text);
  if (!length) return Reject{};
  // For the request line followed by "Authorization: Bearer t" and "Content-Length: 2", the blank
  // line is found at byte 64, so the body starts at 68 and the whole request is 70 bytes long.
  return Head{head_end + kHeadEnd.size(), *length, *authorization};
}

// --- sockets ---

using Clock = std::chrono::steady_clock;

double seconds_of(std::chrono::milliseconds span) { return std::chrono::duration<double>(span).count(); }

// The time left as a socket time-out; never zero, which would mean no bound at all.
void set_timeout(int socket, int option, Clock::duration left) {
  http::set_socket_timeout(socket, option, std::max(std::chrono::duration<double>(left).count(), 1e-6));
}

// Ends the traffic both ways but keeps the descriptor open; closing it is left to the connection
// object that owns it.
void hang_up(int socket) { ::shutdown(socket, SHUT_RDWR); }

bool peer_is_loopback(int socket) {
  sockaddr_storage peer{};
  socklen_t length = sizeof peer;
  if (::getpeername(socket, reinterpret_cast<sockaddr*>(&peer), &length) != 0) return false;
  if (peer.ss_family == AF_INET) {
    const auto& v4 = reinterpret_cast<const sockaddr_in&>(peer);
    // The whole 127 block is loopback, so the top byte decides: 0x7F000001 shifted by 24 bits
    // gives 127.
    return (ntohl(v4.sin_addr.s_addr) >> 24) == 127;
  }
  if (peer.ss_family == AF_INET6) {
    const auto& v6 = reinterpret_cast<const sockaddr_in6&>(peer);
    return IN6_IS_ADDR_LOOPBACK(&v6.sin6_addr);
  }
  return false;
}

std::string answer_bytes(std::string_view body) {
  return "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) +
         "\r\nConnection: close\r\n\r\n" + std::string(body);
}

// The live grants' tokens as the door last saw them under the state's lock: while a call holds the lock, a head
// bearing one of them goes in, to be judged again by `run`.
class DoorKeys {
 public:
  // The caller holds the state's lock, since the store is read here. The list is built before this
  // class's own lock is taken, so `knows` waits for no more than a move. A failed store leaves the
  // list empty.
  void note(const grants::Store& store) {
    std::vector<std::string> live;
    if (!store.failure())
      for (const grants::Connection& grant : store.connections())
        if (grant.live()) live.push_back(grant.token);
    const std::lock_guard lock(mutex_);
    tokens_ = std::move(live);
  }
  bool knows(std::string_view authorization) const {
    const std::lock_guard lock(mutex_);
    bool known = false;
    // The comparison stands left of `||` so that it runs for each token even after a match; turned
    // round, it would be skipped from then on.
    for (const std::string& token : tokens_) known = api_token::bearer_matches(authorization, token) || known;
    return known;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> tokens_;
};

// What the door's readings share with the calls they start.
struct Door {
  // Shared pointers, because a detached call copies this struct and may still be running when the
  // door and the listener are gone.
  std::shared_ptr<SharedState> state;
  std::shared_ptr<std::atomic<std::uint64_t>> served;
  std::shared_ptr<std::atomic<std::size_t>> active;
  std::shared_ptr<DoorKeys> keys;
  Timing timing;
};

enum class Verdict { caller, stranger, not_yet };

// Whether a whole head comes from a live grant. The state's lock is only tried: a call may hold it for a while,
// and the door must go on reading the other heads meanwhile.
Verdict judge(std::string_view authorization, const Door& door) {
  std::unique_lock lock(door.state->mutex, std::try_to_lock);
  if (lock.owns_lock()) {
    // The remembered tokens are renewed whenever the lock is free, so the list used below is as
    // old as the last time the door got the lock.
    door.keys->note(door.state->state.store);
    return caller_of(authorization, door.state->state.store) ? Verdict::caller : Verdict::stranger;
  }
  // A remembered token may have been revoked meanwhile, which `run` will find out; an unknown one
  // may belong to a grant added meanwhile, so it is put off rather than denied.
  return door.keys->knows(authorization) ? Verdict::caller : Verdict::not_yet;
}

// One connection's head at the door.
class CallHead final : public http::HeadReading {
 public:
  // The clock starts here, before the first byte is read, so time spent on the head counts against
  // the deadline of the whole request.
  explicit CallHead(const Door& door) : door_(door), accepted_(Clock::now()) {}

  Step feed(std::string_view bytes, http::HTTPConnection& connection) override {
    received_.append(bytes);
    // The whole buffer is parsed afresh after each piece, so a line break split between two reads
    // needs no special care.
    const HeadParse head = parse_head(received_);
    if (std::holds_alternative<Incomplete>(head)) return Step::more;
    if (std::holds_alternative<Reject>(head)) {
      hang_up(connection.descriptor());
      return Step::out;
    }
    switch (judge(std::get<Head>(head).authorization, door_)) {
      case Verdict::not_yet: return Step::again;
      case Verdict::stranger: deny(connection); return Step::out;
      case Verdict::caller: let_in(connection); return Step::out;
    }
    return Step::out;
  }

 private:
  // The wrong token's answer, from the head alone. What has come of the body is read away first, so that the
  // close does not reset the connection under the answer.
  void deny(http::HTTPConnection& connection) {
    // A denial counts as served, while a connection cut without an answer does not.
    door_.served->fetch_add(1);
    (void)connection.write_all(answer_bytes(failure_answer(Failure::ConnectionDenied)));
    ::shutdown(connection.descriptor(), SHUT_WR);
    std::array<char, kReadChunkBytes> chunk{};
    // The bound keeps a peer that goes on sending from holding the one thread that reads the other
    // heads.
    for (std::size_t drained = 0; drained < kMaxBufferBytes;) {
      const long got = connection.receive(chunk.data(), chunk.size());
      if (got <= 0) break;
      drained += static_cast<std::size_t>(got);
    }
    hang_up(connection.descriptor());
  }

  void let_in(http::HTTPConnection& connection) {
    // Calls only lower the count and the door thread alone raises it, so checking first and adding
    // afterwards cannot exceed the limit.
    if (door_.active->load() >= kMaxCalls) return hang_up(connection.descriptor());
    // Raised before the thread starts; otherwise a quick call could lower the count first and wrap
    // the unsigned value below zero.
    door_.active->fetch_add(1);
    try {
      // The door's struct is copied, for this thread is detached and may outlast the original. The
      // deadline is fixed as a point in time, so it still runs from the accept. From here on the
      // reading must not touch the connection or the buffer.
      std::thread([connection = std::move(connection), received = std::move(received_),
                   end = accepted_ + door_.timing.deadline, door = door_]() mutable {
        name_this_thread("agent-bridge-call");
        try {
          serve(std::move(connection), std::move(received), end, *door.state, *door.served, door.timing.deadline);
        } catch (...) {
          // serve owns the connection and closes it on the way out; nothing may leave the thread.
        }
        // Reached after an exception in `serve` as well, so a failed call gives its slot back.
        door.active->fetch_sub(1);
      }).detach();
    } catch (...) {
      // The connection went with the thread that could not start, and closed with it.
      door_.active->fetch_sub(1);
    }
  }

  // A reference is enough here: the struct lives in `door_loop` for as long as the door runs.
  const Door& door_;
  Clock::time_point accepted_;
  std::string received_;
};

// Owns the listening socket through its parameter, so the port closes when the loop returns.
void door_loop(FileDescriptor listening, Door door, std::shared_ptr<std::atomic<bool>> stop) {
  name_this_thread("agent-bridge");
  http::DoorLimits limits;
  // A head gets no more time than the whole request: with a deadline of 1000 ms and the usual 3000
  // ms for the head, the allowance is 1.0 second.
  limits.head_allowance_seconds = seconds_of(std::min(door.timing.head, door.timing.deadline));
  limits.max_waiting = kMaxWaitingHeads;
  limits.read_bytes = kReadChunkBytes;
  limits.turn_seconds = seconds_of(door.timing.idle_sleep);
  limits.pause_seconds = seconds_of(door.timing.error_sleep);
  http::run_door(
      listening.get(), *stop,
      [&door](http::HTTPConnection& connection) -> std::unique_ptr<http::HeadReading> {
        if (!peer_is_loopback(connection.descriptor())) {
          hang_up(connection.descriptor());
          return nullptr;
        }
        return std::make_unique<CallHead>(door);
      },
      limits);
}

}  // namespace

Parsed parse(std::string_view bytes) {
  const HeadParse head = parse_head(bytes);
  if (const auto* reject = std::get_if<Reject>(&head)) return *reject;
  if (std::holds_alternative<Incomplete>(head)) return Incomplete{};
  const Head& whole = std::get<Head>(head);
  const std::string_view body = bytes.substr(whole.body_start);
  if (body.size() < whole.content_length) return Incomplete{};
  // Bytes beyond the stated length refuse the request, so a second one cannot follow on the same
  // connection.
  if (body.size() > whole.content_length) return Reject{};
  return Request{std::string(body), std::string(whole.authorization)};
}

Json snapshot_json(const service::Snapshot& snapshot) {
  return Json::from(ObjOut()
                        .put("id", snapshot.id)
                        .put("markdown", snapshot.markdown)
                        .put("revision", snapshot.revision)
                        .put("title", snapshot.title));
}

Json mutation_json(const service::Mutation& mutation) {
  return Json::from(ObjOut()
                        .put_json("data", snapshot_json(mutation.snapshot))
                        .put("ok", true)
                        .put("operation_id", mutation.operation_id)
                        .put("previous_version_available", mutation.previous_version_available)
                        .put("replayed", mutation.replayed));
}

std::string run(std::string_view body, std::string_view authorization, State& state) {
  // The token is judged before the body, so a caller without a live grant does not learn whether
  // its request was well formed.
  const grants::Connection* caller = caller_of(authorization, state.store);
  if (!caller) return failure_answer(Failure::ConnectionDenied);
  const format::Uuid grant = caller->id;
  std::optional<service::Permissions> permissions;
  for (const grants::Connection& c : state.store.connections())
    if (c.live() && c.id == grant) {
      permissions = service::Permissions{c.can_read, c.can_write};
      break;
    }

  if (body.size() > kMaxBodyBytes) return failure_answer(Failure::InvalidArguments);
  auto parsed = parse_bytes(body);
  if (!parsed) return failure_answer(Failure::InvalidArguments);
  const Object* top = parsed->as_object();
  // Exactly two members, with both names found below, leave no room for a third.
  if (!top || top->size() != 2) return failure_answer(Failure::InvalidArguments);
  const Json* tool = top->find("tool");
  const Json* arguments = top->find("arguments");
  if (!tool || !tool->as_string() || !arguments || !arguments->as_object())
    return failure_answer(Failure::InvalidArguments);
  const ToolRule* rule = tool_named(*tool->as_string());
  if (!rule) return failure_answer(Failure::InvalidArguments);
  auto args = read_arguments(*rule, *arguments->as_object());
  if (!args) return failure_answer(args.error());
  return call(*rule, *args, grant, permissions, state);
}

void serve(http::HTTPConnection connection, std::string received, std::chrono::steady_clock::time_point end,
           SharedState& state, std::atomic<std::uint64_t>& served, std::chrono::milliseconds send_limit) {
  const int socket = connection.descriptor();
  http::make_blocking(socket);
  std::array<char, kReadChunkBytes> chunk{};
  // The door may have received the whole request already, and then the loop does not read at all.
  Parsed parsed = parse(received);
  while (std::holds_alternative<Incomplete>(parsed)) {
    // Worked out anew before each read, so a peer sending byte by byte cannot stretch the
    // deadline: 2 seconds in, with 5 allowed, the next read waits at most 3.
    const auto left = end - Clock::now();
    if (left <= Clock::duration::zero()) return hang_up(socket);
    set_timeout(socket, SO_RCVTIMEO, left);
    const ssize_t got = ::recv(socket, chunk.data(), chunk.size(), 0);
    if (got < 0 && errno == EINTR) continue;
    // Zero means that the peer closed before its request was whole; below zero is a time-out or an
    // error.
    if (got <= 0) return hang_up(socket);
    received.append(chunk.data(), static_cast<std::size_t>(got));
    parsed = parse(received);
  }
  if (std::holds_alternative<Reject>(parsed)) return hang_up(socket);
  const Request& request = std::get<Request>(parsed);

  std::string body;
  {
    // The lock ends with this block, before the answer is sent, so a slow reader does not hold up
    // the other calls.
    const std::lock_guard lock(state.mutex);
    body = run(request.body, request.authorization, state.state);
  }
  served.fetch_add(1);
  // A peer that stops reading must not keep its call slot for ever.
  set_timeout(socket, SO_SNDTIMEO, send_limit);
  (void)send_all(socket, answer_bytes(body));
  hang_up(socket);
}

Result<Listener, std::error_code> Listener::start(std::shared_ptr<SharedState> state, Timing timing) {
  FileDescriptor listening(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  if (listening.get() < 0) return unexpected(last_os_error());
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port zero lets the system choose a free port, which `getsockname` reads back below.
  address.sin_port = 0;
  if (::bind(listening.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(listening.get(), SOMAXCONN) != 0)
    return unexpected(last_os_error());
  socklen_t length = sizeof address;
  if (::getsockname(listening.get(), reinterpret_cast<sockaddr*>(&address), &length) != 0)
    return unexpected(last_os_error());

  Listener listener;
  listener.stop = std::make_shared<std::atomic<bool>>(false);
  listener.served = std::make_shared<std::atomic<std::uint64_t>>(0);
  listener.active = std::make_shared<std::atomic<std::size_t>>(0);
  listener.port = ntohs(address.sin_port);
  auto keys = std::make_shared<DoorKeys>();
  {
    // Tried only: whoever holds the lock now, the door's first judgement takes the keys as it finds them.
    std::unique_lock lock(state->mutex, std::try_to_lock);
    if (lock.owns_lock()) keys->note(state->state.store);
  }
  try {
    listener.accept_thread_ =
        std::thread(door_loop, std::move(listening),
                    Door{std::move(state), listener.served, listener.active, std::move(keys), timing}, listener.stop);
  } catch (const std::system_error& error) {
    return unexpected(error.code());
  }
  return listener;
}

// The moved-from thread is no longer joinable, so the old object's destructor returns early and
// does not touch its emptied `stop`.
Listener::Listener(Listener&& other) noexcept = default;

Listener& Listener::operator=(Listener&& other) noexcept {
  if (this != &other) {
    // The old door must be stopped first: assigning over a joinable `std::thread` terminates the
    // program.
    finish();
    stop = std::move(other.stop);
    served = std::move(other.served);
    active = std::move(other.active);
    port = other.port;
    accept_thread_ = std::move(other.accept_thread_);
  }
  return *this;
}

Listener::~Listener() { finish(); }

void Listener::finish() {
  if (!accept_thread_.joinable()) return;
  stop->store(true, std::memory_order_release);
  accept_thread_.join();
}

}  // namespace corvelin::app::agent_access::bridge
