/*
 * Checks the bridge at three depths, from a plain function to a running listener. The parser is
 * fed byte strings alone; `BridgeState` calls `run` directly over a scratch store and vault;
 * `BridgeOverLoopback` builds on that state, starts a `Listener` and talks to it through real
 * sockets. Many answers are compared as exact text, key order included, and an expected loopback
 * answer is often what `run` returns, wrapped in the HTTP head. The loopback tests shorten the
 * bridge's clocks and must call `start` before they connect.
 */
#include "app/agent_access_model/bridge.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "api/testing/trickling_heads.h"
#include "app/agent_model/environment.h"
#include "app/agent_model/locate.h"
#include "app/agent_model/testing/scratch.h"
#include "core/files/file_descriptor.h"
#include "media/io/ffmpeg/child_process.h"

namespace corvelin::app::agent_access::bridge {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using agent::testing::ScratchFolder;
using agent::testing::write_file;
using format::Uuid;

// The content length is computed from the body, so a case about a wrong length has to spell out
// its own bytes. The extra headers go in as they are, and each must bring its own line end.
std::string http(std::string_view body, std::string_view extra_headers = "Authorization: Bearer t\r\n") {
  return fmt::format("POST /agent HTTP/1.1\r\n{}Content-Length: {}\r\n\r\n{}", extra_headers, body.size(), body);
}

// The values stand in the order of the alternatives of `Parsed`, because `kind_of` casts the
// variant's index straight into this type; reordering one without the other would mislabel the
// results.
enum class Kind { incomplete, reject, request };

Kind kind_of(const Parsed& parsed) { return static_cast<Kind>(parsed.index()); }

TEST(AgentBridgeParse, FollowsTheStrictRulesOfTheHead) {
  struct Case {
    std::string bytes;
    Kind kind;
  };
  const std::string auth = "Authorization: Bearer t\r\n";
  // Limits are tried on both sides: 128 and 129 bytes of authorization, 524288 and 524289 of body.
  // The long header appears twice because two checks are involved: without an end the buffer
  // itself passes 8192 bytes, and with one the blank line is found at 8230. The accented letter is
  // valid UTF-8 but no part of a header name, while the lone byte in the next case is not UTF-8 at
  // all. The case with a zero byte states its length of 10, since a plain literal would end there.
  const std::vector<Case> cases = {
      {http("{}"), Kind::request},
      {"POS", Kind::incomplete},
      {"POST /agent HTTP/1.1\r\nAuthor", Kind::incomplete},
      {"POST /agent HTTP/1.1\r\nX-Long: " + std::string(8200, 'a'), Kind::reject},
      {"POST /agent HTTP/1.1\r\nX-Long: " + std::string(8200, 'a') + "\r\n\r\n", Kind::reject},
      {"GET /agent HTTP/1.1\r\nContent-Length: 0\r\n" + auth + "\r\n", Kind::reject},
      {"POST /agent HTTP/1.0\r\nContent-Length: 0\r\n" + auth + "\r\n", Kind::reject},
      {"POST /agent/ HTTP/1.1\r\nContent-Length: 0\r\n" + auth + "\r\n", Kind::reject},
      {http("", auth + "No colon here\r\n"), Kind::reject},
      {http("", auth + "X-Header2: 1\r\n"), Kind::reject},
      {http("", auth + "X_Header: 1\r\n"), Kind::reject},
      {http("", auth + "X Header: 1\r\n"), Kind::reject},
      {http("", auth + ": empty name\r\n"), Kind::reject},
      {http("", auth + "X-\xC3\xA9: 1\r\n"), Kind::reject},
      {http("", auth + "X-Bad: \xC3\r\n"), Kind::reject},
      {http("", auth + std::string("X-N\0l: 1\r\n", 10)), Kind::reject},
      {http("", auth + "AUTHORIZATION: Bearer t\r\n"), Kind::reject},
      {http("", auth + "Origin: http://127.0.0.1\r\n"), Kind::reject},
      {http("", auth + "origin:\r\n"), Kind::reject},
      {http("", auth + "Transfer-Encoding: identity\r\n"), Kind::reject},
      {"POST /agent HTTP/1.1\r\n" + auth + "\r\n", Kind::reject},
      {"POST /agent HTTP/1.1\r\n" + auth + "Content-Length: +2\r\n\r\n{}", Kind::reject},
      {"POST /agent HTTP/1.1\r\n" + auth + "Content-Length: \r\n\r\n", Kind::reject},
      {"POST /agent HTTP/1.1\r\n" + auth + "Content-Length: 2 2\r\n\r\n{}", Kind::reject},
      {"POST /agent HTTP/1.1\r\n" + auth + "Content-Length: 99999999999999999999999\r\n\r\n", Kind::reject},
      {"POST /agent HTTP/1.1\r\n" + auth + "Content-Length: 524289\r\n\r\n", Kind::reject},
      {"POST /agent HTTP/1.1\r\n" + auth + "Content-Length: 524288\r\n\r\n", Kind::incomplete},
      {"POST /agent HTTP/1.1\r\ncontent-length:   2  \r\n" + auth + "\r\n{}", Kind::request},
      {"POST /agent HTTP/1.1\r\nContent-Length: 2\r\n\r\n{}", Kind::reject},
      {http("{}", "Authorization: " + std::string(129, 'a') + "\r\n"), Kind::reject},
      {http("{}", "Authorization: " + std::string(128, 'a') + "\r\n"), Kind::request},
      {http("{}").substr(0, http("{}").size() - 1), Kind::incomplete},
      {http("{}") + "POST", Kind::reject},
      {std::string(532'481, 'a'), Kind::reject},
  };
  // A failure shows the first 120 bytes, enough to tell the case without printing half a megabyte.
  for (const Case& c : cases)
    EXPECT_EQ(kind_of(parse(c.bytes)), c.kind) << ::testing::PrintToString(c.bytes.substr(0, 120));

  // Looks at what a request carries: a header name in small letters is accepted, and the spaces
  // and the tab around the value are gone.
  const Parsed parsed = parse(http(R"({"a":1})", "authorization:   Bearer abc \t\r\n"));
  ASSERT_EQ(kind_of(parsed), Kind::request);
  EXPECT_EQ(std::get<Request>(parsed).body, R"({"a":1})");
  EXPECT_EQ(std::get<Request>(parsed).authorization, "Bearer abc");
}

// A bridge state over a scratch folder with a writing grant, a reading grant and a revoked one.
class BridgeState : public ::testing::Test {
 protected:
  BridgeState() {
    auto store = grants::Store::open(scratch_ / "Agent Connections");
    // The grants are kept in members for their tokens, because the store itself moves into the
    // shared state below.
    writer_ = store.add("Writer", true, true, std::nullopt).value();
    // The flags are the rights to read and to write, so this grant's token is live and its writing
    // calls are still refused.
    reader_ = store.add("Reader", true, false, std::nullopt).value();
    revoked_ = store.add("Revoked", true, true, std::nullopt).value();
    // Revoked after it was added, so its token is a real one and the revocation alone keeps it
    // out.
    EXPECT_TRUE(store.revoke(revoked_.id));
    shared_ = std::make_shared<SharedState>(State{
        std::move(store),
        service::Service(scratch_ / "vault", scratch_ / "Agent Connections" / "History"),
        service::Busy{},
    });
    // Two chapters, so that the reading test can see how they are joined into one markdown text.
    format::NativeScript script{.id = script_id_, .friendly_name = "Talk", .chapters = {"One", "Two"}, .index = 0};
    write_file(scratch_ / "vault" / (script_id_.text() + ".json"), script.encode(), 0644);
  }

  // Goes straight to `run`, past the head rules and the sockets. Without a grant the writer's
  // token is used.
  std::string call(std::string_view body, const grants::Connection* grant = nullptr) {
    return run(body, "Bearer " + (grant ? grant : &writer_)->token, shared_->state);
  }

  // Declared first and so destroyed last: the folder is still there while the state that works in
  // it goes away.
  ScratchFolder scratch_;
  // The constructor replaces these three grants with the ones the store hands out.
  grants::Connection writer_{.id = Uuid::new_v4()};
  grants::Connection reader_{.id = Uuid::new_v4()};
  grants::Connection revoked_{.id = Uuid::new_v4()};
  Uuid script_id_ = Uuid::parse("11111111-2222-4333-8444-555555555555").value();
  std::shared_ptr<SharedState> shared_;
};

// The full text of the answer, so a change in key order or spacing would fail the tests too.
constexpr std::string_view kDenied = R"({"error":"connection_denied","ok":false})";
constexpr std::string_view kInvalid = R"({"error":"invalid_arguments","ok":false})";

TEST_F(BridgeState, RefusesEveryCallerButALiveGrantsExactBearerToken) {
  const std::string list = R"({"arguments":{},"tool":"script_list"})";
  // Shows first that the good token works, so that the refusals below can be put down to what was
  // changed in it.
  EXPECT_NE(call(list), kDenied);
  EXPECT_EQ(run(list, "Bearer " + std::string(64, '0'), shared_->state), kDenied);
  // The scheme must be written "Bearer" with one space: small letters, a second space, a token one
  // character short and a bare token are refused alike.
  EXPECT_EQ(run(list, "bearer " + writer_.token, shared_->state), kDenied);
  EXPECT_EQ(run(list, "Bearer  " + writer_.token, shared_->state), kDenied);
  EXPECT_EQ(run(list, "Bearer " + writer_.token.substr(1), shared_->state), kDenied);
  EXPECT_EQ(run(list, writer_.token, shared_->state), kDenied);
  EXPECT_EQ(run(list, "", shared_->state), kDenied);
  EXPECT_EQ(call(list, &revoked_), kDenied);

  // A revocation applies to the next request, saved or not.
  ASSERT_TRUE(shared_->state.store.revoke(reader_.id));
  // The reader's token itself is unchanged, so the revocation accounts for the refusal.
  EXPECT_EQ(call(list, &reader_), kDenied);
  // A store that failed to load lets nobody in.
  write_file(scratch_ / "Agent Connections" / "grants.json", "not json");
  // The writer's grant was live until here. The new store takes the place of the old one in the
  // shared state, and its failed load is what refuses the token.
  shared_->state.store = grants::Store::open(scratch_ / "Agent Connections");
  EXPECT_EQ(call(list), kDenied);
}

TEST_F(BridgeState, AnswersEachToolAndAliasAndRefusesMalformedCalls) {
  const std::string id = script_id_.text();
  // With one script in the vault, limits of 3.0, 1e2 and none at all give the same page, which
  // also shows that a whole number may be written as a float.
  const std::string listed = call(R"({"arguments":{"limit":3.0},"tool":"script_list"})");
  EXPECT_EQ(listed, call(R"({"arguments":{},"tool":"sv_list_scripts"})"));
  EXPECT_EQ(listed, call(R"({"arguments":{"limit":1e2},"tool":"script_list"})"));
  // Kept for the updates below, where it is first current and then stale.
  const std::string revision = shared_->state.service.vault().record(script_id_)->revision();
  // In the format strings a doubled brace stands for a single one in the text.
  EXPECT_EQ(listed, fmt::format(R"({{"next_cursor":null,"ok":true,"scripts":[{{"id":"{}","prompter_loaded":false,)"
                                R"("revision":"{}","title":"Talk","writer_dirty":false,"writer_open":false}}]}})",
                                id, revision));
  // The two chapters come back as one text with a line of three dashes between them.
  const std::string read = call(fmt::format(R"({{"arguments":{{"id":"{}"}},"tool":"script_read"}})", id));
  EXPECT_EQ(read, fmt::format(R"({{"data":{{"id":"{}","markdown":"One\n\n---\n\nTwo","revision":"{}","title":"Talk"}},)"
                              R"("ok":true}})",
                              id, revision));
  // Ids are taken in either letter case.
  std::string lower = id;
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  EXPECT_EQ(call(fmt::format(R"({{"arguments":{{"id":"{}"}},"tool":"sv_read_script"}})", lower)), read);

  const std::string created =
      call(R"({"arguments":{"markdown":"Hi","operation_id":"op","title":"New"},"tool":"sv_create_draft"})");
  // The new script's id and revision cannot be known beforehand, so only the end of the answer is
  // compared.
  EXPECT_NE(created.find(R"("ok":true,"operation_id":"op","previous_version_available":false,"replayed":false})"),
            std::string::npos)
      << created;
  const std::string updated = call(fmt::format(
      R"({{"arguments":{{"expected_revision":"{}","id":"{}","markdown":"A","operation_id":"up"}},"tool":"script_update"}})",
      revision, id));
  EXPECT_NE(updated.find(R"("previous_version_available":true,"replayed":false})"), std::string::npos) << updated;
  // The update before this one changed the script's revision, so the same expected revision no
  // longer holds. The operation id is a new one, which keeps this call from being taken for a
  // replay of the first.
  EXPECT_EQ(
      call(fmt::format(R"({{"arguments":{{"expected_revision":"{}","id":"{}","markdown":"B","operation_id":"u2"}},)"
                       R"("tool":"sv_update_script"}})",
                       revision, id)),
      R"({"error":"revision_conflict","ok":false})");
  // A live token without the right to write gets a word of its own, not "connection_denied".
  EXPECT_EQ(
      call(R"({"arguments":{"markdown":"Hi","operation_id":"op2","title":"New"},"tool":"script_create"})", &reader_),
      R"({"error":"write_not_granted","ok":false})");
  EXPECT_EQ(call(R"({"arguments":{"id":"11111111-2222-4333-8444-000000000000"},"tool":"script_read"})"),
            R"({"error":"script_not_found","ok":false})");

  // These refusals come from different depths under one word: the shape of the body, the tool's
  // name, in which letter case counts, and the keys and kinds of the arguments. The limits 0, 1e19
  // and 99999999999999999999 are whole numbers, so they pass `read_arguments`, the last two cut to
  // the largest 64-bit value, and it is the service that refuses them.
  for (const char* body : {
           "",
           "not json",
           "[]",
           R"({"tool":"script_list"})",
           R"({"arguments":{},"tool":"script_list","x":1})",
           R"({"arguments":[],"tool":"script_list"})",
           R"({"arguments":{},"tool":3})",
           R"({"arguments":{},"tool":"open"})",
           R"({"arguments":{},"tool":"Script_List"})",
           R"({"arguments":{"limit":2.5},"tool":"script_list"})",
           R"({"arguments":{"limit":"3"},"tool":"script_list"})",
           R"({"arguments":{"limit":0},"tool":"script_list"})",
           R"({"arguments":{"limit":1e19},"tool":"script_list"})",
           R"({"arguments":{"limit":99999999999999999999},"tool":"script_list"})",
           R"({"arguments":{"after":"nope"},"tool":"script_list"})",
           R"({"arguments":{"cursor":1},"tool":"script_list"})",
           R"({"arguments":{},"tool":"script_read"})",
           R"({"arguments":{"id":7},"tool":"script_read"})",
           R"({"arguments":{"operation_id":"o","title":"t"},"tool":"script_create"})",
           R"({"arguments":{"markdown":1,"operation_id":"o","title":"t"},"tool":"script_create"})",
       })
    EXPECT_EQ(call(body), kInvalid) << body;
  // One byte over the limit, so `run` refuses it by size before it reaches the JSON parser.
  EXPECT_EQ(call(std::string(kMaxBodyBytes + 1, ' ')), kInvalid);
}

TEST_F(BridgeState, ListsFiftyWhenNoLimitIsGiven) {
  // With the fixture's own script this makes 52, so a page of fifty leaves some over and a cursor
  // is given.
  for (int i = 0; i < 51; ++i) {
    // The number is padded with zeros to twelve digits. Counting starts at 0, so the fiftieth id
    // ends in 049, which is the cursor expected below.
    const Uuid id = Uuid::parse(fmt::format("00000000-0000-4000-8000-{:012}", i)).value();
    format::NativeScript script{.id = id, .friendly_name = "S", .chapters = {"x"}, .index = i};
    write_file(scratch_ / "vault" / (id.text() + ".json"), script.encode());
  }
  const std::string answer = call(R"({"arguments":{},"tool":"script_list"})");
  EXPECT_NE(answer.find(R"("next_cursor":"00000000-0000-4000-8000-000000000049")"), std::string::npos) << answer;
}

// --- over loopback ---

struct Reply {
  std::string bytes;
  bool closed = false;  // the bridge closed the connection (rather than the client's wait running out)
};

// Gives a descriptor of -1 when the connection is refused, which the test of stopping relies on.
FileDescriptor connect_to(std::uint16_t port) {
  FileDescriptor socket(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(port);
  if (::connect(socket.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
    return FileDescriptor(-1);
  return socket;
}

Reply read_reply(int socket, std::chrono::milliseconds wait = 5s) {
  // The wait bounds each read, not the whole reply. It is split into seconds and microseconds, so
  // 1500 ms would become 1 second and 500000 microseconds.
  timeval limit{static_cast<time_t>(wait.count() / 1000), static_cast<suseconds_t>((wait.count() % 1000) * 1000)};
  ::setsockopt(socket, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
  Reply reply;
  char chunk[4096];
  for (;;) {
    const ssize_t got = ::recv(socket, chunk, sizeof chunk, 0);
    if (got > 0) {
      reply.bytes.append(chunk, static_cast<std::size_t>(got));
      continue;
    }
    // A reset counts as closed too, since closing a socket with unread bytes can cause one. When
    // the wait runs out, `recv` fails with another error and `closed` stays false.
    reply.closed = got == 0 || errno == ECONNRESET;
    return reply;
  }
}

// Sends the pieces one after the other, with a pause between them, and reads what comes back.
Reply exchange(std::uint16_t port, const std::vector<std::string>& pieces, std::chrono::milliseconds pause = 0ms) {
  FileDescriptor socket = connect_to(port);
  EXPECT_GE(socket.get(), 0);
  // There is no pause before the first piece. The results of sending are ignored, because in some
  // tests the bridge cuts the connection while pieces are still to come.
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    if (i > 0) std::this_thread::sleep_for(pause);
    (void)send_all(socket.get(), pieces[i]);
  }
  return read_reply(socket.get());
}

// Repeats the head that `answer_bytes` writes, so a comparison with it covers the whole reply and
// not the body alone.
std::string answer_with(std::string_view body) {
  return fmt::format(
      "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: {}\r\nConnection: close\r\n\r\n{}",
      body.size(), body);
}

// Looks up to 500 times, 10 ms apart, so for about five seconds. It reports nothing when the time
// runs out, so a test that depends on the condition has to check it afterwards.
template <class Test>
void wait_until(Test done) {
  for (int i = 0; i < 500 && !done(); ++i) std::this_thread::sleep_for(10ms);
}

class BridgeOverLoopback : public BridgeState {
 protected:
  // The head's time keeps its default of 3000 ms here, but the door takes the smaller of the two,
  // so a head has 1000 ms. A failed assertion leaves this function, not the test that called it.
  void start(Timing timing = {.deadline = 1000ms, .idle_sleep = 5ms, .error_sleep = 20ms}) {
    auto started = Listener::start(shared_, timing);
    ASSERT_TRUE(started) << started.error().message();
    listener_.emplace(*std::move(started));
  }
  std::string request(std::string_view body, const grants::Connection& grant) {
    return http(body, "Authorization: Bearer " + grant.token + "\r\n");
  }
  std::uint16_t port() const { return listener_->port; }

  // Destroyed before the members of the base class, so the door has stopped before the scratch
  // folder goes.
  std::optional<Listener> listener_;
};

TEST_F(BridgeOverLoopback, AnswersAListFromCurl) {
  const auto curl =
      agent::locate::find_program(agent::locate::search_path(std::nullopt, agent::environment_snapshot(), "/"), "curl");
  if (!curl) {
    // Where the CI variable is set, a missing curl fails the test, so that it cannot be skipped
    // there unnoticed.
    if (std::getenv("CI")) FAIL() << "curl is needed as the outside client";
    GTEST_SKIP() << "no curl on this machine";
  }
  start();
  // The token goes through a private file, never the command line.
  write_file(scratch_ / "headers", "Authorization: Bearer " + writer_.token + "\n", 0600);
  // curl adds headers of its own, such as Host and User-Agent, so this also shows that `parse`
  // lets other well-formed names through.
  auto posted = av::ChildProcess::spawn(
      *curl,
      {"--silent", "--show-error", "--max-time", "20", "--header", "@" + (scratch_ / "headers").string(), "--header",
       "Content-Type: application/json", "--data-binary", R"({"arguments":{"limit":5},"tool":"script_list"})",
       fmt::format("http://127.0.0.1:{}/agent", port())},
      av::ChildStreams{.input = false});
  ASSERT_TRUE(posted.has_value()) << posted.error();
  const std::string output = av::read_to_end(posted->output().get());
  EXPECT_TRUE(posted->wait()->success());
  // Listing changes nothing in the vault, so a direct call to `run` gives the same text to compare
  // with.
  EXPECT_EQ(output, call(R"({"arguments":{"limit":5},"tool":"script_list"})"));
  EXPECT_EQ(listener_->served->load(), 1u);
}

TEST_F(BridgeOverLoopback, AnswersOrClosesRawRequests) {
  start();
  const std::string create =
      request(R"({"arguments":{"markdown":"Hi","operation_id":"op","title":"New"},"tool":"script_create"})", writer_);
  const Reply first = exchange(port(), {create});
  EXPECT_TRUE(first.closed);
  ASSERT_TRUE(first.bytes.starts_with("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: "))
      << first.bytes;
  EXPECT_NE(first.bytes.find(R"("replayed":false})"), std::string::npos);
  // The same create, sent in small pieces, is answered from the journal.
  std::vector<std::string> pieces;
  // Seven bytes at a time split the header names and the body at arbitrary points, so both the
  // door and `serve` have to join pieces.
  for (std::size_t at = 0; at < create.size(); at += 7) pieces.push_back(create.substr(at, 7));
  const Reply again = exchange(port(), pieces, 1ms);
  EXPECT_NE(again.bytes.find(R"("replayed":true})"), std::string::npos) << again.bytes;
  // The fixture's script and the created one: the replay made no third.
  EXPECT_EQ(shared_->state.service.vault().ids()->size(), 2u);

  const std::string list = R"({"arguments":{},"tool":"script_list"})";
  EXPECT_EQ(exchange(port(), {http(list, "Authorization: Bearer " + std::string(64, 'f') + "\r\n")}).bytes,
            answer_with(kDenied));
  EXPECT_EQ(exchange(port(), {http(list, "Authorization: bearer " + writer_.token + "\r\n")}).bytes,
            answer_with(kDenied));
  // Noted so that the loop can show that a cut connection is not counted, unlike a denial.
  const std::uint64_t served = listener_->served->load();
  // Each of these bears a live token, so what refuses it is the origin, the transfer encoding or
  // the five bytes beyond the stated length.
  for (const std::string& refused :
       {http(list, "Authorization: Bearer " + writer_.token + "\r\nOrigin: http://localhost\r\n"),
        http(list, "Authorization: Bearer " + writer_.token + "\r\nTransfer-Encoding: chunked\r\n"),
        request(list, writer_) + "extra"}) {
    const Reply reply = exchange(port(), {refused});
    EXPECT_TRUE(reply.closed);
    EXPECT_EQ(reply.bytes, "");
  }
  EXPECT_EQ(listener_->served->load(), served);

  // A client that goes away before its answer harms nothing.
  {
    // The descriptor closes at the end of the block, right after the sending, so the bridge may
    // find nobody to answer.
    FileDescriptor gone = connect_to(port());
    (void)send_all(gone.get(), request(list, writer_));
  }
  EXPECT_EQ(exchange(port(), {request(list, writer_)}).bytes, answer_with(call(list)));
}

TEST_F(BridgeOverLoopback, ARequestMustBeCompleteWithinTheDeadline) {
  start({.deadline = 1500ms, .idle_sleep = 5ms, .error_sleep = 20ms});
  const std::string whole = request(R"({"arguments":{},"tool":"script_list"})", writer_);
  // The first piece holds the whole head and the body but for its last five bytes, so it passes
  // the door, and what is tested is the time limit inside `serve`.
  const std::string head = whole.substr(0, whole.size() - 5);
  const std::string tail = whole.substr(whole.size() - 5);
  // A pause of 300 ms fits into the 1500 allowed; the 2500 used further down does not.
  const Reply inside = exchange(port(), {head, tail}, 300ms);
  EXPECT_TRUE(inside.bytes.starts_with("HTTP/1.1 200 OK")) << inside.bytes;
  const auto before = std::chrono::steady_clock::now();
  const Reply late = exchange(port(), {head, tail}, 2500ms);
  EXPECT_EQ(late.bytes, "");
  EXPECT_TRUE(late.closed);
  EXPECT_GE(std::chrono::steady_clock::now() - before, 1400ms);
}

TEST_F(BridgeOverLoopback, TheSeventeenthCallIsClosedAtOnce) {
  // Long enough that the waiting calls are not cut while the seventeenth is tried.
  start({.deadline = 4000ms, .idle_sleep = 5ms, .error_sleep = 20ms});
  const std::string list = R"({"arguments":{},"tool":"script_list"})";
  // Whole heads with the token, each still owing the last byte of its body, hold a call each.
  const std::string owing = request(list, writer_).substr(0, request(list, writer_).size() - 1);
  std::vector<FileDescriptor> waiting;
  for (std::size_t i = 0; i < kMaxCalls; ++i) {
    waiting.push_back(connect_to(port()));
    (void)send_all(waiting.back().get(), owing);
  }
  // The door lets the calls in on its own thread, so the count reaches sixteen some time after the
  // last send.
  wait_until([&] { return listener_->active->load() == kMaxCalls; });
  ASSERT_EQ(listener_->active->load(), kMaxCalls);
  FileDescriptor extra = connect_to(port());
  (void)send_all(extra.get(), owing);
  // One second is well below the deadline of four, so a close within it comes from the full slots
  // and not from a time-out.
  const Reply refused = read_reply(extra.get(), 1000ms);
  EXPECT_TRUE(refused.closed);
  EXPECT_EQ(refused.bytes, "");
  // A head without a live token is answered at the door, calls or none.
  EXPECT_EQ(exchange(port(), {http(list, "Authorization: Bearer " + std::string(64, 'f') + "\r\n")}).bytes,
            answer_with(kDenied));

  // Closing the clients ends the pending reads with zero bytes, and the slots come free.
  waiting.clear();
  wait_until([&] { return listener_->active->load() == 0; });
  EXPECT_TRUE(exchange(port(), {request(list, writer_)}).bytes.starts_with("HTTP/1.1 200 OK"));
}

// Three hundred callers without a token trickle their heads a line at a time and reconnect whenever they are cut:
// none of them holds a call slot, and a caller with a live token is answered every time.
TEST_F(BridgeOverLoopback, HeadsTrickledWithoutATokenHoldNoCallSlot) {
  // A head has one second here, well below the deadline, so slow heads are cut while the test is
  // still running.
  start({.deadline = 5000ms, .head = 1000ms, .idle_sleep = 5ms, .error_sleep = 20ms});
  const std::string list = R"({"arguments":{},"tool":"script_list"})";
  const std::string answer = answer_with(call(list));
  // Three hundred is more than the 256 heads that may wait at the door, so that limit comes into
  // play as well.
  testing_support::TricklingHeads heads(port(), 300, "POST /agent HTTP/1.1\r\n", 250ms);
  wait_until([&] { return heads.opened() >= 300; });
  std::this_thread::sleep_for(300ms);  // every one of them has trickled a line
  for (int i = 0; i < 20; ++i) EXPECT_EQ(exchange(port(), {request(list, writer_)}).bytes, answer) << i;
  // One is allowed for: a call sends its answer before it lowers the count, so the last one may
  // still be on its way out.
  EXPECT_LE(listener_->active->load(), 1u);
  // The slow heads are cut at the door, and their callers come back.
  wait_until([&] { return heads.renewed() >= 300; });
  EXPECT_GE(heads.renewed(), 300u);
}

TEST_F(BridgeOverLoopback, StopEndsAcceptingWhileARunningCallStillAnswers) {
  start();
  const std::string list = R"({"arguments":{},"tool":"script_list"})";
  // Taken after `start`, which found the lock free and noted the live tokens; that is how the door
  // can let this head in while the lock is held.
  std::unique_lock held(shared_->mutex);  // the call will wait here, as behind a long request
  FileDescriptor in_flight = connect_to(port());
  ASSERT_TRUE(send_all(in_flight.get(), request(list, writer_)));
  wait_until([&] { return listener_->active->load() == 1; });
  std::this_thread::sleep_for(50ms);  // let the call read its request and reach the lock
  const std::uint16_t was = port();
  listener_.reset();  // sets the stop flag and waits for the accept loop
  // The listening socket closed with the door, so a new connection is refused.
  EXPECT_LT(connect_to(was).get(), 0);
  // Must come before the reading: the call waits for the lock without a time limit and cannot
  // answer until it is released.
  held.unlock();
  const Reply reply = read_reply(in_flight.get());
  EXPECT_EQ(reply.bytes, answer_with(call(list)));
}

}  // namespace
}  // namespace corvelin::app::agent_access::bridge
