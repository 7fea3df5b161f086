/*
 * Runs the word-fix operation against a project with known transcripts, through the service's JSON
 * entry, the typed function and a real server. SetUp puts a source that applies each item's fixes
 * behind the service, so an answer shows the stored fix as a reader would see it. The project
 * starts at revision 1, and the tests count up from there: a refusal must leave the number alone
 * and an accepted fix adds one. The tests that apply several fixes depend on their order, as each
 * builds on the one before.
 */
#include "api/ops/transcript/transcript_fix_ops.h"

#include <gtest/gtest.h>

#include "api/host/api_host.h"
#include "api/session/session_lock.h"
#include "api/testing/engine_fixture.h"
#include "api/testing/transcript_fixture.h"
#include "api/transport/http_client.h"

namespace corvelin {
namespace {

using namespace test_timeline;

// Transcripts as recognised, by media ID, read with each item's fixes applied as the real source does.
class FixingTranscriptSource final : public seams::EmptyAnalysisSource {
 public:
  std::optional<Transcript> transcript(const MediaItem& item) override { return raw_transcript(item); }
  std::optional<Transcript> raw_transcript(const MediaItem& item) override {
    // An ID missing from the map means no transcript, which is how med_n comes to be unavailable.
    const auto found = heard.find(item.id);
    if (found == heard.end()) return std::nullopt;
    return Transcript::corrected(found->second, item.transcriptFixes);
  }

  // Holds the words as recognised; fixes are applied to the answer and never written back here.
  std::map<std::string, Transcript> heard;
};

class SetTranscriptWordsTest : public EngineFixture {
 protected:
  // med_a plays from 10 s on the timeline, so file time and timeline time differ.
  static Project fixing_project() {
    Project project =
        timeline({video("v1", "Screen", RippleMode::cut, {text_clip("t", 0, 2), media_clip("a", 10, 30)})});
    MediaItem& a = project.media[0];
    a.path = "clips/a.mov";
    a.hasVideo = true;
    a.hasAudio = true;
    a.duration = sec(60);
    // The two extra items reach different refusals: the picture has no sound at all, while med_n
    // has sound but no transcript.
    project.media.push_back(MediaItem::with_id("med_i", "stills/i.png", MediaKind::image, MediaRole::image));
    project.media.push_back(MediaItem::with_id("med_n", "clips/n.wav", MediaKind::audio, MediaRole::other));
    project.media.back().hasAudio = true;
    return project;
  }

  void SetUp() override {
    EngineFixture::SetUp();
    source_ = std::make_shared<FixingTranscriptSource>();
    Transcript heard =
        transcript_fixture::transcript({{"Hello", 0, 0.5}, {"wrld", 0.6, 1}, {"again", 1.2, 1.6}, {"end", 20, 21}});
    // A confidence on "wrld" alone shows that the value survives a fix, and that words without one
    // leave it out of the answer.
    heard.words[1].confidence = 0.4;
    source_->heard["med_a"] = heard;
    open(true, fixing_project());
    // The fixture's own service does not use this source, so it is shut down and replaced by one
    // on the same session that does.
    service_->shutdown();
    service_ = EngineService::create(session_, true, source_);
  }

  // Shared, so the server test can hand the same transcripts to the application's host.
  std::shared_ptr<FixingTranscriptSource> source_;
};

TEST_F(SetTranscriptWordsTest, RefusalsLeaveTheProjectAsItWas) {
  struct Case {
    const char* body;
    const char* expected;  // the start of "code: message"
  };
  // The first four bodies fail while decoding. Clip "t" exists but is a text clip that plays no
  // media, so its ID finds nothing. The last body is a valid fix whose expected revision 0 is
  // behind the current 1.
  const std::vector<Case> cases = {
      {"{}", "badRequest: "},
      {R"({"media":"med_a","start":"soon","end":1})", "badRequest: "},
      {R"({"media":"med_a","start":1})", "badRequest: "},
      {R"({"media":7,"start":0,"end":1})", "badRequest: "},
      {R"({"media":"nope","start":0,"end":1,"text":"x"})",
       "notFound: No media with ID or path nope. `nimbrello media` lists them, and `nimbrello media --refresh` adds "
       "new files in the folder."},
      {R"({"media":"t","start":0,"end":1,"text":"x"})", "notFound: No media with ID or path t."},
      {R"({"media":"med_a","start":-1,"end":1,"text":"x"})",
       "badRequest: start and end are seconds into the file, start first: the times `transcript <media>` lists."},
      {R"({"media":"med_a","start":1,"end":1,"text":"x"})", "badRequest: start and end are seconds into the file"},
      {R"({"media":"med_i","start":0,"end":1,"text":"x"})",
       "badRequest: stills/i.png has no sound, so it has no transcript."},
      {R"({"media":"med_n","start":0,"end":1,"text":"x"})",
       "unavailable: clips/n.wav has no transcript yet, and nothing is making one, since the project isn't open in "
       "the app. `nimbrello transcribe med_n` makes it now and waits for it."},
      {R"({"media":"med_a","start":12.48,"end":13,"text":"x"})",
       "badRequest: clips/a.mov says nothing between 00:12.480 and 00:13.000: `transcript med_a` lists its words with "
       "their times (seconds into the file)."},
      // "again" (1.2-1.6 s) overlaps by 0.15 s, less than half of the shorter of the two.
      {R"({"media":"med_a","start":1.45,"end":2,"text":"x"})",
       "badRequest: clips/a.mov says nothing between 00:01.450 and 00:02.000"},
      {R"({"media":"med_a","start":0,"end":0.5,"text":"Hi","expectedRevision":0})", "staleRevision: "},
  };
  const Project before = project();
  for (const Case& c : cases) {
    const std::string answer = reply(ServiceOperation::setTranscriptWords, c.body);
    // Compares just as many characters as the case gives, so a case can pin the code alone or the
    // message too.
    EXPECT_EQ(answer.substr(0, std::string(c.expected).size()), c.expected) << c.body << "\n" << answer;
    EXPECT_EQ(revision(), 1) << c.body;
  }
  // The revision could stand still while content changed, so the whole project is compared as
  // well.
  EXPECT_EQ(project(), before);
}

TEST_F(SetTranscriptWordsTest, AppliesTheFixAndAnswersTheWordsInFileTime) {
  // The blanks around "world" must be gone from both the answer and the stored fix, while "heard"
  // keeps the recognised word.
  const std::string answer =
      reply(ServiceOperation::setTranscriptWords, R"({"media":"med_a","start":0.6,"end":1,"text":" world "})");
  EXPECT_NE(answer.find(R"("media":"med_a","revision":2,"words":[{"confidence":0.4,"end":1,"heard":"wrld",)"
                        R"("start":0.6,"text":"world"}])"),
            std::string::npos)
      << answer;
  EXPECT_NE(answer.find(R"("label":"Fix Word")"), std::string::npos) << answer;
  EXPECT_EQ(project().media_item("med_a")->transcriptFixes, (std::vector<WordFix>{{"world", sec(0.6), sec(1)}}));

  // Named by its path or by a clip playing it, the answer names the media by ID; one token over two words
  // leaves one word, and the words the stretch holds are listed.
  auto by_path = transcript_fixes::set_transcript_words(
      *service_, SetTranscriptWordsRequest{"clips/a.mov", sec(0), sec(1), "Howdy", "Greet", std::nullopt, 2},
      CallContext::create("bot"));
  ASSERT_TRUE(by_path.has_value()) << by_path.error().message;
  EXPECT_EQ(by_path->media, "med_a");
  EXPECT_EQ(by_path->revision, 3);
  EXPECT_EQ(by_path->applied.label, "Greet");
  EXPECT_EQ(by_path->applied.author, "agent:bot");
  EXPECT_EQ(by_path->words, (std::vector<WordTiming>{{"Howdy", sec(0.6), sec(1), std::nullopt, 0.4, "wrld"}}));

  // "Howdy" left no word at 0-0.5 s, yet this fix is accepted, because the check reads the words
  // as recognised. An author in the request wins over the caller's name.
  auto by_clip = transcript_fixes::set_transcript_words(
      *service_, SetTranscriptWordsRequest{"a", sec(0), sec(0.5), "Hi", std::nullopt, "ann", std::nullopt},
      CallContext::create("bot"));
  ASSERT_TRUE(by_clip.has_value()) << by_clip.error().message;
  EXPECT_EQ(by_clip->media, "med_a");
  EXPECT_EQ(by_clip->applied.author, "agent:ann");
}

TEST_F(SetTranscriptWordsTest, BlankTextOnlyTakesFixesAway) {
  // Nothing is said there, but an empty fix asks for nothing to be said.
  auto nothing = transcript_fixes::set_transcript_words(
      *service_, SetTranscriptWordsRequest{"med_a", sec(12), sec(13), " \n\t ", {}, {}, {}},
      CallContext::create("bot"));
  ASSERT_TRUE(nothing.has_value()) << nothing.error().message;
  EXPECT_EQ(nothing->applied.warnings,
            std::vector<std::string>{"Nothing was fixed there, so there was nothing to put back."});
  EXPECT_TRUE(nothing->words.empty());

  // Two tokens over one word are put in first, so that the next call has something to take away.
  ASSERT_TRUE(transcript_fixes::set_transcript_words(
                  *service_, SetTranscriptWordsRequest{"med_a", sec(1.2), sec(1.6), "again and", {}, {}, {}},
                  CallContext::create("bot"))
                  .has_value());
  auto restored = transcript_fixes::set_transcript_words(
      *service_, SetTranscriptWordsRequest{"med_a", sec(1.2), sec(1.6), "", {}, {}, {}}, CallContext::create("bot"));
  ASSERT_TRUE(restored.has_value()) << restored.error().message;
  EXPECT_TRUE(project().media_item("med_a")->transcriptFixes.empty());
  // The recognised word is back with its full 1.2-1.6 s and no "heard" text, as if it had never
  // been fixed.
  EXPECT_EQ(restored->words, (std::vector<WordTiming>{{"again", sec(1.2), sec(1.6), std::nullopt, std::nullopt, {}}}));
}

// The application's server over real sockets: one fix lands, a refused one leaves the revision alone.
TEST_F(SetTranscriptWordsTest, OverTheApplicationsServer) {
  // The fixture's session is closed first, so the project file can be opened again with the
  // application as owner.
  close();
  auto opened = ProjectSession::open_with(file_, SessionOwner::app, seams::media_jobs());
  ASSERT_TRUE(opened.has_value());
  session_ = *opened;
  // Port 0 lets the system pick a free port. The client below learns the number and the token from
  // the lock of the project file.
  auto started = EngineAPIHost::start(session_, 0, source_);
  ASSERT_TRUE(started.has_value()) << started.error().message;
  auto host = std::move(*started);
  const auto lock = read_lock(file_);
  ASSERT_TRUE(lock && lock->port && lock->token);
  http::EngineHTTPClient client(static_cast<std::uint16_t>(*lock->port), *lock->token, "bot");

  const auto fixed =
      client.post("setTranscriptWords", R"({"media":"clips/a.mov","start":0,"end":0.5,"text":"Hi"})", 10);
  ASSERT_TRUE(fixed.has_value()) << fixed.error().message;
  EXPECT_NE(fixed->find(R"("media":"med_a","revision":2,"words":[{"end":0.5,"heard":"Hello","start":0,"text":"Hi"}])"),
            std::string::npos)
      << *fixed;
  // No word lies between 5 and 6 s, so the server must answer with an error and the revision stays
  // at the 2 reached by the first request.
  const auto refused = client.post("setTranscriptWords", R"({"media":"med_a","start":5,"end":6,"text":"Hi"})", 10);
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().code, "badRequest");
  EXPECT_EQ(session_->coordinator()->revision(), 2);
  host->stop(0.5);
}

}  // namespace
}  // namespace corvelin
