/*
 * Runs a Conversation through the person's actions and compares the outcome as text. A case builds
 * a chat with say and with events or prompts given to apply, calls an operation such as choose,
 * type_answer, stop or settle_waiting, and then turns entries, answers and effects into strings
 * with the shared helpers. Calls build on the state left by earlier ones, so their order matters:
 * a prompt has to add a card before it can be answered, and an answered card gives nothing the
 * second time. The closing tests check the row, card and checkpoint texts and the one-line form
 * from describe.
 */
#include <string>
#include <variant>
#include <vector>

#include <gtest/gtest.h>

#include "app/agent_model/conversation.h"
#include "app/agent_model/testing/conversation_text.h"
#include "app/agent_model/testing/json_text.h"

namespace corvelin::app::agent::conversation_ops_test {
namespace {

using testing::answer_text;
using testing::effects_text;
using testing::entries_text;
using testing::json_value;

// One fixed time for every apply call, so that no result depends on the clock.
constexpr double kNow = 1'000'000;

// The id is what comes back in the Answer, which lets a test tell which card was settled. Without
// a tool use id the card is tied to no row, so denying it marks none.
std::vector<Effect> prompt(Conversation& chat, std::uint64_t id, std::string tool, std::string input = "{}",
                           std::optional<std::string> tool_use_id = std::nullopt) {
  return chat.apply({Prompt{std::move(tool), std::move(tool_use_id), json_value(input), id}}, kNow);
}

// Gives a missing answer a text of its own, so a table can hold both outcomes in one string
// column.
std::string answer_or_none(const std::optional<Answer>& answer) { return answer ? answer_text(*answer) : "none"; }

// A chat of Claude in a turn, with a Bash row "t1" running and its permission card waiting.
Conversation bash_card() {
  // The tool use comes before the prompt so that row "t1" exists for a denial to mark. The card
  // ends up as the last entry, which callers rely on when they take entries.back().
  Conversation chat("Claude");
  chat.say("hi");
  chat.apply({DriverEvent::ToolUse{"t1", "Bash", json_value(R"({"command":"ls"})")}}, kNow);
  prompt(chat, 9, "Bash", R"({"command":"ls"})", "t1");
  return chat;
}

// Only B has a description, so both label forms get covered. With three options, "Done" is
// position 3.
const char* kThreeOptions = R"({"questions":[{"question":"Pick","multiSelect":true,
    "options":[{"label":"A"},{"label":"B","description":"bee"},{"label":"C"}]}]})";

TEST(ConversationSay, SendsWhenIdleAndQueuesWhileWorking) {
  Conversation chat("Claude");
  // The ideographic space U+3000 counts as whitespace too, so this text is blank and starts no
  // turn.
  EXPECT_EQ(chat.say(" \n\t\u3000"), std::nullopt);
  EXPECT_TRUE(chat.entries.empty());
  EXPECT_EQ(chat.phase, Phase::Idle);

  EXPECT_EQ(chat.say("  hello there \n"), "hello there");
  EXPECT_EQ(entries_text(chat), "me:hello there");
  EXPECT_EQ(chat.phase, Phase::Working);
  EXPECT_EQ(chat.wait, "Working\u2026");

  EXPECT_EQ(chat.say(" later "), std::nullopt);
  // Blank text is dropped while working as well, and so never reaches the queue.
  EXPECT_EQ(chat.say("   "), std::nullopt);
  EXPECT_EQ(chat.queue, std::vector<std::string>{"later"});
  EXPECT_EQ(entries_text(chat), "me:hello there");  // a queued text shows once its turn begins
}

// The chat's own clicks: a stale index or the wrong kind of entry changes nothing.
TEST(ConversationClicks, FoldsOnlyClosedActsAndDropsOnlyQueuedMessages) {
  Conversation chat("Claude");
  // The second value of Did is closed: this group is still open for rows, while the next one is
  // closed and empty.
  chat.entries.push_back(Entry{Entry::Did{{Row{"t1", "Reading", "Read", RowState::done}}, false}});
  chat.entries.push_back(Entry{Entry::Did{{}, true}});
  chat.entries.push_back(Entry{Entry::Note{"a note", false}});
  EXPECT_FALSE(chat.flip_fold(0));  // still the latest activity: listed in full
  EXPECT_TRUE(chat.flip_fold(1));
  EXPECT_TRUE(std::get<Entry::Did>(chat.entries[1].value).open);
  EXPECT_TRUE(chat.flip_fold(1));
  EXPECT_FALSE(std::get<Entry::Did>(chat.entries[1].value).open);
  EXPECT_FALSE(chat.flip_fold(2));
  // One past the last of three entries, as a click on an outdated view would give.
  EXPECT_FALSE(chat.flip_fold(3));

  chat.queue = {"first", "second"};
  EXPECT_TRUE(chat.drop_queued(0));
  EXPECT_EQ(chat.queue, std::vector<std::string>{"second"});
  // Only one message is left, so position 1, valid a moment ago, is now out of range.
  EXPECT_FALSE(chat.drop_queued(1));
  EXPECT_EQ(chat.queue, std::vector<std::string>{"second"});
}

TEST(ConversationStop, OnlyStopsARunningTurn) {
  Conversation idle("Claude");
  EXPECT_EQ(idle.stop(), std::nullopt);
  EXPECT_EQ(idle.phase, Phase::Idle);
  // A stop that does nothing must not leave a status line behind either.
  EXPECT_EQ(idle.wait, std::nullopt);

  Conversation chat = bash_card();
  // Adds a second waiting card of the other kind, to show that stop settles both.
  prompt(chat, 10, "AskUserQuestion", kThreeOptions);
  chat.say("one");
  chat.say("two");
  // The queued texts come back in the order they were typed, joined by a blank line, and the queue
  // is emptied.
  const std::optional<Effect> unsent = chat.stop();
  ASSERT_TRUE(unsent);
  EXPECT_EQ(effects_text({*unsent}), "unsent one\n\ntwo");
  EXPECT_EQ(chat.phase, Phase::Stopping);
  EXPECT_EQ(chat.wait, "Stopping\u2026");
  // The row still reads running: stop settles the cards and leaves the rows as they are.
  EXPECT_EQ(entries_text(chat),
            "me:hi | did+[Ran a command:running] | card(Stopped):Run this command? | "
            "card(Stopped):Pick");
  EXPECT_TRUE(chat.queue.empty());
  EXPECT_EQ(chat.stop(), std::nullopt);  // already stopping
}

TEST(ConversationChoose, PermissionCards) {
  // Each case gets a new chat. An expected answer of "none" also means that the card still waits
  // and the status line has not moved.
  const struct {
    const char* name;
    std::size_t option;
    bool for_chat;
    std::string answer;
    std::string entries;
    std::set<std::string> chat_allowed;
  } cases[] = {
      {"allow once",
       0,
       true,
       R"(answer 9 allow {"command":"ls"})",
       "me:hi | did+[Ran a command:running] | card(Allowed):Run this command?",
       {}},
      {"deny marks the row",
       1,
       true,
       "answer 9 deny " + std::string(kPersonSaidNo),
       "me:hi | did+[Ran a command:denied] | card(Denied):Run this command?",
       {}},
      {"allow for the chat",
       2,
       true,
       R"(answer 9 allow {"command":"ls"})",
       "me:hi | did+[Ran a command:running] | card(Allowed for this chat):Run this command?",
       {"Bash"}},
      {"no third option without for_chat",
       2,
       false,
       "none",
       "me:hi | did+[Ran a command:running] | card(waiting):Run this command?",
       {}},
      {"past the end", 3, true, "none", "me:hi | did+[Ran a command:running] | card(waiting):Run this command?", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Conversation chat = bash_card();
    // Set by hand so that position 2 can be tried with and without the third option, whatever the
    // prompt itself decided.
    std::get<Card>(chat.entries.back().value).for_chat = c.for_chat;
    EXPECT_EQ(answer_or_none(chat.choose(c.option)), c.answer);
    EXPECT_EQ(entries_text(chat), c.entries);
    EXPECT_EQ(chat.chat_allowed, c.chat_allowed);
    // The line goes back to working only when an answer was produced.
    EXPECT_EQ(chat.wait, c.answer == "none" ? "Waiting for you" : "Working\u2026");
  }

  Conversation none("Claude");
  EXPECT_EQ(none.choose(0), std::nullopt);  // no card waits
}

TEST(ConversationChoose, MultiSelectTogglesUntilDone) {
  Conversation chat("Claude");
  chat.say("hi");
  prompt(chat, 4, "AskUserQuestion", kThreeOptions);
  // Draws the options as marks in the order A, B, C, Done, so "x.x." means A and C are picked.
  const auto picked = [&] {
    std::string out;
    for (const CardOption& o : Card::options(std::get<Card>(chat.entries.back().value))) out += o.picked ? "x" : ".";
    return out;
  };
  EXPECT_EQ(chat.choose(3), std::nullopt);  // "Done" with nothing picked
  EXPECT_EQ(chat.choose(2), std::nullopt);
  EXPECT_EQ(chat.choose(0), std::nullopt);
  EXPECT_EQ(picked(), "x.x.");
  // Choosing C a second time takes the pick back, which leaves A alone for the final answer.
  EXPECT_EQ(chat.choose(2), std::nullopt);
  EXPECT_EQ(picked(), "x...");
  // "Done" is 3 here, so 4 is past the end and changes nothing.
  EXPECT_EQ(chat.choose(4), std::nullopt);
  EXPECT_EQ(chat.wait, "Waiting for you");
  // Only A remains picked, yet the answer is still a list, because the question is multi-select.
  // The text form lists object keys alphabetically, so their order differs from kThreeOptions.
  EXPECT_EQ(answer_or_none(chat.choose(3)), R"(answer 4 allow {"answers":{"Pick":["A"]},"questions":[{"multiSelect":)"
                                            R"(true,"options":[{"label":"A"},{"description":"bee","label":"B"},)"
                                            R"({"label":"C"}],"question":"Pick"}]})");
  // Nothing follows the colon, since the card has moved past its last question.
  EXPECT_EQ(entries_text(chat), "me:hi | card(You chose: A):");
  EXPECT_EQ(chat.wait, "Working\u2026");
  EXPECT_EQ(chat.choose(0), std::nullopt);  // settled once
}

TEST(ConversationChoose, TwoQuestionsAnswerTogetherInQuestionOrder) {
  // The question asked first sorts last by its text, which separates the order of asking from the
  // order in the summary.
  const char* input = R"({"questions":[{"question":"Second?","options":[{"label":"x"},{"label":"x2"}]},
      {"question":"First?","multiSelect":true,"options":[{"label":"y"},{"label":"z"}]}],"extra":true})";
  Conversation chat("Claude");
  chat.say("hi");
  prompt(chat, 5, "AskUserQuestion", input);
  // A single-select question has no "Done", so with two options position 2 does not exist.
  EXPECT_EQ(chat.choose(2), std::nullopt);  // past the first question's options
  EXPECT_EQ(chat.choose(0), std::nullopt);  // answers "Second?" and moves on
  EXPECT_EQ(entries_text(chat), "me:hi | card(waiting):First?");
  // The two options of the second question plus "Done".
  EXPECT_EQ(Card::options(std::get<Card>(chat.entries.back().value)).size(), 3u);
  // Picks z before y; the answer still lists y first, because labels are collected in option
  // order.
  chat.choose(1);
  chat.choose(0);
  const std::optional<Answer> answer = chat.choose(2);
  ASSERT_TRUE(answer);
  const JSONValue& allowed = std::get<PromptAnswer::Allow>(answer->answer.value).input;
  EXPECT_EQ(*allowed.as_object()->find("answers"), json_value(R"({"First?":["y","z"],"Second?":"x"})"));
  // Keys that the card does not use pass through to the tool untouched.
  EXPECT_EQ(*allowed.as_object()->find("extra"), JSONValue(true));
  // The summary follows the map's key order, so the answer to "First?" comes before the one to
  // "Second?" although it was given later.
  EXPECT_EQ(entries_text(chat), "me:hi | card(You chose: y, z; x):");
}

TEST(ConversationChoose, QuestionCardsThatCannotBeAnswered) {
  // The first two inputs yield no question at all. The third has a question without options, so no
  // position is valid and only typed text could answer it.
  for (const char* input : {"[1,2]", R"({"questions":[]})", R"({"questions":[{"question":"Q"}]})"}) {
    SCOPED_TRACE(input);
    Conversation chat("Claude");
    prompt(chat, 6, "AskUserQuestion", input);
    EXPECT_EQ(chat.choose(0), std::nullopt);
    EXPECT_EQ(chat.choose(1), std::nullopt);
    EXPECT_TRUE(std::get<Card>(chat.entries.back().value).waiting());
  }
  // A question input that is no object still answers with an object holding the answers.
  Conversation chat("Claude");
  chat.apply({Prompt{"AskUserQuestion", std::nullopt, json_value(R"({"questions":[{"question":"Q"}]})"), 6}}, kNow);
  // Replaced after the card was built, so the question is still there while the input is an array.
  std::get<CardKind::Questions>(std::get<Card>(chat.entries.back().value).kind.value).input = json_value("[1]");
  EXPECT_EQ(answer_or_none(chat.type_answer("free")), R"(answer 6 allow {"answers":{"Q":"free"}})");
}

TEST(ConversationTypeAnswer, RefusesWithTheTextOrAnswersTheQuestion) {
  Conversation chat = bash_card();
  // Blank text is turned away before the card is touched, so the next call can still answer it.
  EXPECT_EQ(chat.type_answer("  \n"), std::nullopt);
  // The trimmed text goes both to the agent and into the card's outcome, and the denial marks row
  // "t1" as well.
  EXPECT_EQ(answer_or_none(chat.type_answer("  use git instead \n")),
            "answer 9 deny The person said no to this, and said: use git instead");
  EXPECT_EQ(entries_text(chat), "me:hi | did+[Ran a command:denied] | card(Denied: use git instead):Run this command?");
  EXPECT_EQ(chat.wait, "Working\u2026");
  EXPECT_EQ(chat.type_answer("again"), std::nullopt);  // no card waits

  // A multi-select question takes the typed text as its whole answer, whatever was picked.
  prompt(chat, 11, "AskUserQuestion", kThreeOptions);
  // Picks B first; typing then discards that pick and settles the card with the text alone.
  chat.choose(1);
  EXPECT_EQ(chat.type_answer(" all of them ").has_value(), true);
  EXPECT_EQ(entries_text(chat),
            "me:hi | did+[Ran a command:denied] | card(Denied: use git instead):Run this command? "
            "| card(You chose: all of them):");
}

TEST(ConversationSettleWaiting, AfterAllowingForTheChatAndAfterSwitchingToAuto) {
  // Four cards wait in the end: two for Bash, one for another tool and one question, so each rule
  // of settle_waiting has a card to act on.
  Conversation chat = bash_card();
  prompt(chat, 10, "Bash", R"({"command":"pwd"})");
  prompt(chat, 11, "mcp__nimbrello__timeline", R"({"a":"b"})");
  prompt(chat, 12, "AskUserQuestion", kThreeOptions);
  // Answers card 9, the earliest, and remembers Bash. Card 10 is for the same tool but stays
  // waiting until settle_waiting runs.
  EXPECT_EQ(answer_or_none(chat.choose(2)), R"(answer 9 allow {"command":"ls"})");
  std::vector<std::string> settled;
  for (const Answer& a : chat.settle_waiting()) settled.push_back(answer_text(a));
  // Card 11 is for a tool that was not allowed and the mode still asks, so only card 10 is
  // settled.
  EXPECT_EQ(settled, std::vector<std::string>{R"(answer 10 allow {"command":"pwd"})"});

  chat.mode = permissions::Mode::automatic;
  settled.clear();
  for (const Answer& a : chat.settle_waiting()) settled.push_back(answer_text(a));
  // Automatic mode settles card 11; the question on card 12 is left for the person.
  EXPECT_EQ(settled, std::vector<std::string>{R"(answer 11 allow {"a":"b"})"});
  EXPECT_EQ(entries_text(chat),
            "me:hi | did+[Ran a command:running] | card(Allowed for this chat):Run this command? | "
            "card(Allowed for this chat):Run this command? | card(Allowed (Auto)):Go ahead with "
            "reading the timeline? | card(waiting):Pick");
  EXPECT_EQ(chat.wait, "Working\u2026");  // from the choice; the question still waits
  // Settled cards no longer wait, so calling it again gives no second answer.
  EXPECT_TRUE(chat.settle_waiting().empty());

  // With the last waiting card settled the line goes back to working.
  Conversation lone("Claude");
  // Starts a turn first, because settle_waiting changes the status line only while the phase is
  // Working.
  lone.say("hi");
  prompt(lone, 1, "mcp__nimbrello__timeline");
  EXPECT_EQ(lone.wait, "Waiting for you");
  lone.mode = permissions::Mode::automatic;
  EXPECT_EQ(lone.settle_waiting().size(), 1u);
  EXPECT_EQ(lone.wait, "Working\u2026");
}

TEST(ConversationClear, KeepsAgentModeAndProject) {
  Conversation chat = bash_card();
  chat.mode = permissions::Mode::automatic;
  chat.project = "/p";
  chat.session = "s";
  chat.chat_allowed.insert("Bash");
  chat.apply({DriverEvent::Ignored{"x"}}, kNow);
  chat.say("queued");
  chat.tell_agent("note");
  chat.clear();
  // Built new with just the agent, mode and project, so the card, session, queue, allowed tool and
  // pending note from above must all be gone for the two to match.
  Conversation expected("Claude");
  expected.mode = permissions::Mode::automatic;
  expected.project = "/p";
  EXPECT_EQ(chat, expected);
}

TEST(ConversationNotes, SayOnceAndCheckpoints) {
  Conversation chat("Claude");
  chat.say_once("Restored.");
  chat.say_once("Restored.");
  chat.note("Restored.");  // a problem note with the same text is another note
  chat.say_once("Other.");
  // Added again, because only the last entry is compared and that is now "Other."
  chat.say_once("Restored.");
  EXPECT_EQ(entries_text(chat), "note:Restored. | problem:Restored. | note:Other. | note:Restored.");

  chat.say("hi");
  chat.apply({DriverEvent::ToolUse{"a", "Bash", JSONValue()}}, kNow);
  chat.add_checkpoint(3, 4, {});
  // Four notes, the message and the row group make six, so the empty checkpoint added no entry.
  EXPECT_EQ(chat.entries.size(), 6u);  // nothing without steps, and the row group stays open
  chat.add_checkpoint(3, 5, {{"Cut", "claude", 4}, {"Zoom", "claude", 5}});
  // An open group is written "did+[" in the other tests; the missing plus shows that the
  // checkpoint closed it.
  EXPECT_EQ(testing::entry_text(chat.entries[5]), "did[Ran a command:running]");
  EXPECT_EQ(testing::entry_text(chat.entries[6]), "checkpoint 3-5[Cut@4, Zoom@5]");
}

TEST(CardOptions, LabelsByTool) {
  const auto labels = [](const Card& card) {
    std::vector<std::string> out;
    for (const CardOption& o : Card::options(card))
      out.push_back(o.label + (o.description.empty() ? "" : "/" + o.description));
    return out;
  };
  const struct {
    const char* tool;
    bool for_chat;
    std::vector<std::string> labels;
  } cases[] = {
      {"Bash", true, {"Allow once", "Deny", "Allow every command for this chat"}},
      {"PowerShell", true, {"Allow once", "Deny", "Allow every command for this chat"}},
      {"Write", true, {"Allow once", "Deny", "Allow every file change for this chat"}},
      {"Edit", true, {"Allow once", "Deny", "Allow every file change for this chat"}},
      {"ApplyPatch", true, {"Allow once", "Deny", "Allow every file change for this chat"}},
      {"NotebookEdit", true, {"Allow once", "Deny", "Allow every file change for this chat"}},
      {"mcp__nimbrello__timeline", true, {"Allow once", "Deny", "Allow for this chat"}},
      {"mcp__nimbrello__assets_generate", false, {"Allow once", "Deny"}},
  };
  for (const auto& c : cases) {
    // A default Card yields the permission options, so only the tool and for_chat need to be set.
    Card card;
    card.tool = c.tool;
    card.for_chat = c.for_chat;
    EXPECT_EQ(labels(card), c.labels) << c.tool;
  }

  Conversation chat("Claude");
  prompt(chat, 1, "AskUserQuestion", kThreeOptions);
  EXPECT_EQ(labels(std::get<Card>(chat.entries.back().value)), (std::vector<std::string>{"A", "B/bee", "C", "Done"}));
  prompt(chat, 2, "AskUserQuestion", R"({"questions":[{"question":"Q","options":[{"label":"only"}]}]})");
  EXPECT_EQ(labels(std::get<Card>(chat.entries.back().value)), std::vector<std::string>{"only"});
  // Picks A on the first card, because the earlier card is the one that waits; the second is not
  // reached until the first is done.
  chat.choose(0);
  chat.choose(3);  // answers the first card
  // Now answers the second card. Its index becomes 1 with one question, so Card::options finds no
  // current question.
  chat.choose(0);
  EXPECT_TRUE(labels(std::get<Card>(chat.entries.back().value)).empty());  // every question asked
}

TEST(ChatTexts, RowsCheckpointsAndAnswers) {
  const struct {
    RowState state;
    const char* text;
  } rows[] = {
      {RowState::running, "Reading the timeline\u2026"},
      {RowState::done, "Read the timeline"},
      {RowState::failed, "Reading the timeline (it failed)"},
      {RowState::denied, "Reading the timeline (you said no)"},
      {RowState::interrupted, "Reading the timeline (stopped)"},
  };
  for (const auto& r : rows)
    EXPECT_EQ(Row::text({"id", "Reading the timeline", "Read the timeline", r.state}), r.text) << r.text;

  // Covers no steps, one step, and three steps where an empty first label is replaced by "Edit"
  // and the other two are counted.
  const struct {
    std::vector<TurnStep> steps;
    const char* summary;
  } checkpoints[] = {
      {{}, ""},
      {{{"Trim clip", "claude", 1}}, "Changed: Trim clip"},
      {{{"", "claude", 1}, {"Cut", "claude", 2}, {"Zoom", "claude", 3}}, "Changed: Edit and 2 more"},
  };
  for (const auto& c : checkpoints) EXPECT_EQ(Checkpoint::summary({c.steps, 1, 2}), c.summary) << c.summary;

  std::map<std::string, JSONValue> answers;
  // Inserted before "a" to show that the output follows the keys and not the insertion. The number
  // under "c" and the empty list under "d" each leave an empty slot, hence the trailing
  // separators.
  answers["b"] = json_value(R"(["one", 2, "three", null])");
  answers["a"] = JSONValue("first");
  answers["c"] = JSONValue(3.0);
  answers["d"] = json_value("[]");
  EXPECT_EQ(answer_summary(answers), "You chose: first; one, three; ; ");
  EXPECT_EQ(answer_summary({}), "You chose: ");
}

TEST(ConversationDescribe, FreshAndBusy) {
  Conversation chat("Claude");
  EXPECT_EQ(chat.describe(),
            "Idle status \"\" queue 0 session false [] kit-direction none permissions ask chat [] "
            "choices -");

  chat.session = "s1";
  chat.direction = "<kit-direction kit=\"k\">\nCalm \"quiet\" look.\n</kit-direction>";
  chat.say("hi");  // sends the direction
  // The direction equals the one just sent, so it reads "given".
  EXPECT_EQ(chat.describe(),
            "Working status \"Working\u2026\" queue 0 session true [me] kit-direction given "
            "permissions ask chat [] choices -");
  // Differs from the direction already sent, so it is pending. It has three newlines, which makes
  // 4 lines, and only the first is printed.
  chat.direction = "<kit-direction kit=\"new\">\na\nb\n</kit-direction>";
  chat.mode = permissions::Mode::automatic;
  chat.chat_allowed = {"Bash", "Write"};
  // Queued because a turn is running, so the new direction is not sent with it.
  chat.say("later");
  // Seven code points though more bytes: the accented letter takes two bytes and the final symbol
  // four.
  chat.apply({DriverEvent::ReplyDelta{"h\xc3\xa9llo \xf0\x9f\x8e\xac"}}, kNow);
  chat.apply({DriverEvent::ToolUse{"a", "Read", JSONValue()}}, kNow);
  // Still waits for the person in automatic mode. It also stands between the two tool uses, which
  // is why they end up as two groups of one row.
  chat.apply({Prompt{"WebSearch", std::nullopt, json_value(R"({"query":"x"})"), 3}}, kNow);
  chat.apply({DriverEvent::ToolUse{"b", "Read", JSONValue()}}, kNow);
  chat.note("Oops");
  chat.add_checkpoint(1, 2, {{"Cut", "claude", 2}});
  EXPECT_EQ(chat.describe(),
            "Working status \"Reading a file\u2026\" queue 1 session true [me reply(7) act(1 folded) "
            "card(waiting) act(1 folded) problem checkpoint(1)] kit-direction next "
            "\"<kit-direction kit=\\\"new\\\">\" (4 lines) permissions auto chat [Bash,Write] "
            "choices 3");
  // The first direction was sent and none is set now, so the withdrawal text is pending. It has no
  // newline and is therefore printed whole as 1 line.
  chat.direction.reset();
  chat.choose(0);
  EXPECT_EQ(chat.describe(),
            "Working status \"Working\u2026\" queue 1 session true [me reply(7) act(1 folded) "
            "card(Allowed) act(1 folded) problem checkpoint(1)] kit-direction next "
            "\"<kit-direction kit=\\\"none\\\">The project has no kit direction now: the earlier one "
            "no longer applies.</kit-direction>\" (1 lines) permissions auto chat [Bash,Write] "
            "choices -");
}

}  // namespace
}  // namespace corvelin::app::agent::conversation_ops_test
