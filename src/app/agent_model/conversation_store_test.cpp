/*
 * Checks the stored form of a chat in both directions. Handwritten JSON goes through from_store to
 * pin down which damage fails the load and which is skipped or read as a default, and a chat built
 * from live events goes through to_json, text and from_store again. Results are compared mostly as
 * the one-line summary that entries_text makes of the entries; fields that the summary leaves out
 * are compared directly. The remaining tests cover loading under another agent's name and reading
 * the agent's name alone.
 */
#include <string>

#include <gtest/gtest.h>

#include "app/agent_model/conversation.h"
#include "app/agent_model/testing/conversation_text.h"
#include "app/agent_model/testing/json_text.h"
#include "core/json/parse.h"
#include "core/json/writer.h"

namespace corvelin::app::agent::conversation_store_test {
namespace {

using testing::entries_text;
using testing::json_value;

constexpr double kNow = 1'000'000;

// Bad JSON in a test's own text is reported without stopping the test; the null value returned
// instead lets the remaining cases run.
Json parsed(std::string_view text) {
  auto json = parse(text);
  EXPECT_TRUE(json.has_value()) << text;
  return json ? *json : Json();
}

TEST(ConversationStore, ReadsDamagedDocumentsLeniently) {
  const struct {
    const char* name;
    const char* document;
    std::string entries;  // or the decode error
    // Left out in the rows that expect no session, so a session kept by mistake fails them too.
    std::optional<std::string> session = std::nullopt;
  } cases[] = {
      {"a bare string", R"("chat")", "error: expected an object"},
      {"an array", "[]", "error: expected an object"},
      {"a session id that is a number", R"({"sessionId":5})", "error: sessionId: expected a string"},
      {"entries as an object", R"({"entries":{}})", "error: entries: expected an array"},
      {"entries as a string", R"({"entries":"x"})", "error: entries: expected an array"},
      {"empty", "{}", ""},
      {"nulls", R"({"agent":null,"sessionId":null,"entries":null})", ""},
      {"the session of the same agent", R"({"agent":"Claude","sessionId":"s1"})", "", "s1"},
      {"an agent name that is no text keeps the session", R"({"agent":7,"sessionId":"s1"})", "", "s1"},
      {"another agent's session is not read, even a bad one", R"({"agent":"Codex","sessionId":5})", ""},
      {"entries without a kind, bare strings, numbers, unknown kinds",
       R"({"entries":["hi",3,null,{},{"text":"x"},{"kind":7,"text":"x"},{"kind":"later","text":"x"},
           {"kind":"mine","text":"kept"}]})",
       "me:kept"},
      {"texts that are no text read empty",
       R"({"entries":[{"kind":"mine","text":5},{"kind":"reply"},{"kind":"note","text":[],"problem":"yes"}]})",
       "me: | reply: | note:"},
      {"rows: numbers skipped, states read, a running one cut short",
       R"({"entries":[{"kind":"did","rows":[1,"x",{"done":"A","state":"running"},{"done":"B","state":"failed"},
           {"done":"C","state":"denied"},{"done":"D","state":"interrupted"},{"done":"E","state":"odd"},
           {"done":"F"},{"doing":3,"state":2}]},{"kind":"did","rows":{}},{"kind":"did"}]})",
       "did[A:interrupted, B:failed, C:denied, D:interrupted, E:done, F:done, :done] | did[] | did[]"},
      {"cards settled, with or without an outcome",
       R"({"entries":[{"kind":"card","title":"T","detail":"D","outcome":"Allowed"},{"kind":"card","outcome":3},
           {"kind":"card","title":["x"]}]})",
       "card(Allowed):T | card(Not answered): | card(Not answered):"},
      {"checkpoints: steps need an integer revision; without steps none; marks default to 0",
       R"({"entries":[
           {"kind":"checkpoint","steps":[{"revision":3,"label":"Cut","author":"claude"},{"label":"no revision"},
             {"revision":2.5},{"revision":1e300},{"revision":"4"},7,{"revision":-2,"label":5},{"revision":1e3}],
            "before":2.5,"after":9},
           {"kind":"checkpoint","steps":[{"label":"all lack revision"}],"before":1,"after":2},
           {"kind":"checkpoint","steps":"x"},
           {"kind":"checkpoint","steps":[{"revision":1}],"before":-1,"after":1e300},
           {"kind":"checkpoint","steps":[{"revision":1}],"before":18446744073709551615,"after":"3"}]})",
       "checkpoint 0-9[Cut@3, @-2, @1000] | checkpoint 0-0[@1] | checkpoint 18446744073709551615-0[@1]"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Every document is read as "Claude", which makes the rows naming "Codex" the ones with a
    // foreign session.
    const auto read = Conversation::from_store(parsed(c.document), "Claude");
    // An expected error shares the field with the expected entries and is told apart by its
    // "error: " prefix. A load that wrongly succeeds therefore fails on the entries comparison
    // below, and one that wrongly fails is caught here.
    if (!read) {
      EXPECT_EQ("error: " + read.error().to_string(), c.entries);
      continue;
    }
    EXPECT_EQ(entries_text(*read), c.entries);
    EXPECT_EQ(read->session, c.session);
    EXPECT_EQ(read->agent, "Claude");
  }
}

TEST(ConversationStore, NothingReadBackCanStillBeAnsweredOrRun) {
  const auto read = Conversation::from_store(
      parsed(R"({"agent":"Claude","entries":[{"kind":"card","title":"Run this command?","detail":"ls"},
          {"kind":"reply","text":"**bold**"},
          {"kind":"did","rows":[{"doing":"Running a command","done":"Ran a command","state":"running"}]}]})"),
      "Claude");
  ASSERT_TRUE(read);
  // A copy, because choose and apply below change the chat while the result read is const.
  Conversation chat = *read;
  const Card& card = std::get<Card>(chat.entries[0].value);
  // The whole card is compared, so any field that loading sets besides the kind and the outcome
  // would show up here.
  EXPECT_EQ(card, (Card{"", std::nullopt, CardKind{CardKind::Permission{"Run this command?", "ls", JSONValue()}},
                        "Not answered", 0, false}));
  EXPECT_EQ(chat.waiting_card(), std::nullopt);
  // A settled card takes no choice, so no answer can go out for a prompt whose process is gone.
  EXPECT_EQ(chat.choose(0), std::nullopt);
  EXPECT_EQ(std::get<Entry::Reply>(chat.entries[1].value).blocks, markdown::parse("**bold**"));
  EXPECT_TRUE(std::get<Entry::Did>(chat.entries[2].value).closed);
  EXPECT_EQ(chat.phase, Phase::Idle);
  EXPECT_TRUE(chat.reply_order.empty());
  // A new tool call after a stored group starts a group of its own.
  chat.apply({DriverEvent::ToolUse{"a", "Bash", JSONValue()}}, kNow);
  // Three stored entries and the new group make four. Had the stored group been left open, the new
  // row would have joined it and the count would have stayed at three.
  EXPECT_EQ(chat.entries.size(), 4u);
}

// Builds one chat holding every kind of entry, then checks the written JSON, the chat read from
// it, and the JSON written from that chat.
TEST(ConversationStore, RoundTripKeepsWhatThePersonSees) {
  Conversation chat("Claude");
  chat.session = "s1";
  chat.say("make it \"punchy\"");
  chat.apply({DriverEvent::ReplyText{"Sure: **done**"}}, kNow);
  chat.apply({DriverEvent::ToolUse{"a", "Bash", json_value(R"({"command":"ls"})")}}, kNow);
  // The first call is never given a result and the second one fails, so one group covers both a
  // running row and a settled one.
  chat.apply({DriverEvent::ToolUse{"b", "Bash", JSONValue()}}, kNow);
  chat.apply({DriverEvent::ToolResult{"b", "", true}}, kNow);
  chat.apply({Prompt{"Write", "w1", json_value(R"({"file_path":"/p/a.txt","content":"x"})"), 2}}, kNow);
  chat.apply(
      {Prompt{"AskUserQuestion", std::nullopt,
              json_value(R"({"questions":[{"question":"One?","options":[{"label":"a"}]},{"question":"Two?"}]})"), 3}},
      kNow);
  chat.choose(1);  // the Write card: denied
  chat.choose(0);  // the first question answered; the card now asks the second
  chat.note("Careful.");
  chat.say_once("Fine.");
  // The marks and revisions sit at the edges on purpose: the largest unsigned 64-bit number must
  // survive as exact digits, and a revision may be negative.
  chat.add_checkpoint(5, 18446744073709551615u, {{"Cut", "claude", 6}, {"", "codex", -1}});
  // A turn is still running, so this message waits in the queue. It appears in neither summary
  // below, and the queue must be empty after loading.
  chat.say("queued");
  chat.chat_allowed.insert("Bash");

  const Json stored = chat.to_json();
  // The document goes through real text instead of being handed over as a value, so number
  // formatting and string escapes are tested as well.
  const auto read = Conversation::from_store(parse(to_pretty(stored) + "\n").value(), "Claude");
  ASSERT_TRUE(read);
  EXPECT_EQ(read->session, "s1");
  EXPECT_EQ(entries_text(*read),
            "me:make it \"punchy\" | reply:Sure: **done** | did[Ran a command:interrupted, Ran a command:failed] | "
            "card(Denied):Write this file? | card(Not answered):Two? | problem:Careful. | note:Fine. | "
            "checkpoint 5-18446744073709551615[Cut@6, @-1]");
  // The live chat is unchanged by saving. It differs from the loaded one in two places: its first
  // row is still running where the loaded one is interrupted, and its question card is waiting
  // where the loaded one is not answered.
  EXPECT_EQ(entries_text(chat),
            "me:make it \"punchy\" | reply:Sure: **done** | did[Ran a command:running, Ran a command:failed] | "
            "card(Denied):Write this file? | card(waiting):Two? | problem:Careful. | note:Fine. | "
            "checkpoint 5-18446744073709551615[Cut@6, @-1]");
  // The summary prints a step as label@revision, so the author has to be compared separately.
  EXPECT_EQ(std::get<Checkpoint>(read->entries.back().value).steps[1], (TurnStep{"", "codex", -1}));
  EXPECT_TRUE(read->queue.empty() && read->chat_allowed.empty());
  // Written again, the chat read back is what was stored, apart from the row that was running.
  std::string again = to_compact(stored);
  // 17 is the length of "state":"running" with its quotes: 7 for the key, 1 for the colon and 9
  // for the word. Only one row was running, so replacing the first match is enough.
  again.replace(again.find(R"("state":"running")"), 17, R"("state":"interrupted")");
  EXPECT_EQ(to_compact(read->to_json()), again);

  // The keys here are listed in another order than the put calls use, for example "before" ahead
  // of "steps"; the comparison relies on the compact text not depending on that order.
  const Json expected = parsed(R"({"agent":"Claude","sessionId":"s1","entries":[
      {"kind":"mine","text":"make it \"punchy\""},
      {"kind":"reply","text":"Sure: **done**"},
      {"kind":"did","rows":[{"doing":"Running a command","done":"Ran a command","state":"running"},
                            {"doing":"Running a command","done":"Ran a command","state":"failed"}]},
      {"kind":"card","title":"Write this file?","detail":"/p/a.txt\n\nx","outcome":"Denied"},
      {"kind":"card","title":"Two?","detail":"","outcome":"Not answered"},
      {"kind":"note","text":"Careful.","problem":true},
      {"kind":"note","text":"Fine.","problem":false},
      {"kind":"checkpoint","before":5,"after":18446744073709551615,
       "steps":[{"revision":6,"label":"Cut","author":"claude"},{"revision":-1,"label":"","author":"codex"}]}]})");
  EXPECT_EQ(to_compact(stored), to_compact(expected));
}

TEST(ConversationStore, AnotherAgentKeepsTheEntriesButNotTheSession) {
  Conversation claude("Claude");
  claude.session = "thread";
  claude.say("hi");
  const Json stored = claude.to_json();
  EXPECT_EQ(Conversation::agent_in_store(stored), "Claude");

  const auto codex = Conversation::from_store(stored, "Codex");
  ASSERT_TRUE(codex);
  // The chat takes the name it was asked to load under, not the stored one, so the next save
  // records the new agent.
  EXPECT_EQ(codex->agent, "Codex");
  EXPECT_EQ(codex->session, std::nullopt);
  EXPECT_EQ(entries_text(*codex), "me:hi");

  // A chat with no session writes none.
  EXPECT_EQ(to_compact(codex->to_json()), R"({"agent":"Codex","entries":[{"kind":"mine","text":"hi"}]})");
}

// An empty name still counts as a name, while a number, a missing key and a document that is no
// object give none.
TEST(ConversationStore, AgentInStore) {
  const struct {
    const char* document;
    std::optional<std::string> agent;
  } cases[] = {
      {R"({"agent":"Codex"})", "Codex"},       {R"({"agent":""})", ""},
      {R"({"agent":3})", std::nullopt},        {R"({"entries":[]})", std::nullopt},
      {R"(["agent","Claude"])", std::nullopt}, {R"("Claude")", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(Conversation::agent_in_store(parsed(c.document)), c.agent) << c.document;
}

}  // namespace
}  // namespace corvelin::app::agent::conversation_store_test
