/*
 * Runs the clips operation end to end over HTTP: the fixture opens a session on a project file,
 * starts the API host for it, takes the port and token from the session's lock and posts JSON
 * bodies with the client. Filtered answers are compared as whole encoded text with listings built
 * from a second copy of the same project, so values, order and omitted keys are checked together.
 * Refusals are checked by code and message, and those for unmatched text by revision too.
 */
#include "api/ops/clips_ops.h"

#include <gtest/gtest.h>

#include "api/codecs/service_json.h"
#include "api/host/api_host.h"
#include "api/session/session_lock.h"
#include "api/testing/engine_fixture.h"
#include "api/transport/http_client.h"

namespace corvelin {
namespace {

using namespace test_timeline;

// The clips on v1 sit at the edges of the 10 to 20 range the tests ask for: ends10 stops at 10 and
// at20 starts at 20, so both fall out, while mid (10-15) and late (19-30) stay in. Changing these
// numbers changes which clips the tests expect.
Project clips_project() {
  Clip title = text_clip("title", 0, 3, "Hello");
  Project p = timeline({video("v1", "Screen", RippleMode::cut,
                              {media_clip("ends10", 0, 10), media_clip("mid", 10, 5, "med_b"),
                               media_clip("late", 19, 11, "med_b"), media_clip("at20", 20, 2)}),
                        video("v2", "B-roll", RippleMode::follow, {title, named(media_clip("over", 5, 10), "Over")}),
                        audio("a1", "Mic", RippleMode::cut, {media_clip("voice", 0, 30, "med_b")}),
                        layout_track("lt", RippleMode::off, {region_clip("r1", 12, 2)})});
  // The mixed case in this path gives the case-blind media match something to prove.
  p.media.push_back(MediaItem::with_id("med_b", "/other/Take B.MOV", MediaKind::video, MediaRole::camera));
  // A disabled clip shows that the listing doesn't filter on enabled.
  p.audioTracks[0].clips[0].enabled = false;
  return p;
}

// Copies the fields from the model but takes the track label and content text from the caller, so
// those two are checked against fixed strings.
ClipListing listed(const Project& p, const std::string& id, std::string track, std::string content) {
  for (const Track* t : p.video_audio_and_look_tracks()) {
    for (const Clip& c : t->clips) {
      if (c.id != id) continue;
      const MediaContent* media = c.content.as_media();
      return ClipListing{id,
                         std::move(track),
                         t->id,
                         c.start,
                         end_of(c),
                         c.duration,
                         std::move(content),
                         media ? std::optional(media->mediaID) : std::nullopt,
                         c.name,
                         c.enabled,
                         c.content};
    }
  }
  // An unknown id fails the test here; the empty listing only lets the function return.
  ADD_FAILURE() << id;
  return {};
}

// The engine's HTTP API on the application's side, over real sockets.
class ClipsOverHttp : public EngineFixture {
 protected:
  // The order matters: the file is closed before the app's session opens it, and the lock is read
  // after the host has started, since the port and token come from there.
  void SetUp() override {
    EngineFixture::SetUp();
    open(true, clips_project());
    close();
    auto opened = ProjectSession::open_with(file_, SessionOwner::app, seams::media_jobs());
    ASSERT_TRUE(opened.has_value());
    session_ = *opened;
    auto started = EngineAPIHost::start(session_, 0);
    ASSERT_TRUE(started.has_value());
    host_ = std::move(*started);
    const auto lock = read_lock(file_);
    // Guards the dereferences below; a fatal failure in SetUp also keeps the test body from
    // running.
    ASSERT_TRUE(lock && lock->port && lock->token);
    port_ = static_cast<std::uint16_t>(*lock->port);
    token_ = *lock->token;
  }
  void TearDown() override {
    // TearDown runs even when SetUp stopped early, so host_ may still be null.
    if (host_) host_->stop(0.5);
    host_.reset();
    EngineFixture::TearDown();
  }
  Result<std::string, ServiceError> post(std::string_view body) {
    return http::EngineHTTPClient(port_, token_, "bot").post("clips", body, 10);
  }
  // Reads the revision at the time of the call, which equals the one in the answer because listing
  // clips edits nothing.
  std::string expected(std::vector<ClipListing> listings, std::optional<bool> ids_only = std::nullopt) {
    return service_json::encode(ClipsResult{session_->coordinator()->revision(), std::move(listings), ids_only});
  }

  std::unique_ptr<EngineAPIHost> host_;
  std::uint16_t port_ = 0;
  std::string token_;
};

TEST_F(ClipsOverHttp, ListsByTrackTimeAndMedia) {
  const Project p = clips_project();
  // The bracketed range is the stretch of media played, not the place on the timeline: mid starts
  // at 10 but reads from zero to five seconds.
  const ClipListing mid = listed(p, "mid", "V1 Screen", "Take B.MOV [00:00.000-00:05.000]");
  const ClipListing late = listed(p, "late", "V1 Screen", "Take B.MOV [00:00.000-00:11.000]");
  const ClipListing over = listed(p, "over", "V2 B-roll", "a.mov [00:00.000-00:10.000]");
  const ClipListing voice = listed(p, "voice", "A1 Mic", "Take B.MOV [00:00.000-00:30.000]");
  const ClipListing region = listed(p, "r1", "L1 Layout", "layout screenOnly, ease 0.4 s");

  // The top track first, then the audio and the look tracks; "from" and "to" strict.
  EXPECT_EQ(post(R"({"from": 10, "to": "0:20"})").value_or("refused"), expected({over, mid, late, voice, region}));
  // "screen" finds the track by name ignoring case and "V1" below finds the same one by label;
  // asking for ids adds idsOnly and leaves the listings whole.
  EXPECT_EQ(post(R"({"track": "screen", "from": 10, "to": 20, "ids": true})").value_or("refused"),
            expected({mid, late}, true));
  EXPECT_EQ(post(R"({"track": "V1", "from": 10, "to": 20, "ids": false})").value_or("refused"), expected({mid, late}));
  // A file name ignoring case, and a path's ending: no title or region, disabled clips included.
  EXPECT_EQ(post(R"({"media": "take b.mov", "to": 20})").value_or("refused"), expected({mid, late, voice}));
  EXPECT_EQ(post(R"({"media": "OTHER/take B.mov", "track": "A1 Mic"})").value_or("refused"), expected({voice}));
  // An empty body sets no filter, so the title turns up here though the media filter drops it.
  const std::string all = post("").value_or("refused");
  EXPECT_NE(all.find(R"("id":"title")"), std::string::npos);
  EXPECT_NE(all.find(R"("content":"text \"Hello\"")"), std::string::npos);
  EXPECT_NE(all.find(R"("name":"Over")"), std::string::npos);
  EXPECT_NE(all.find(R"("enabled":false)"), std::string::npos);
}

TEST_F(ClipsOverHttp, RefusesWhatMatchesNothing) {
  const auto no_track = post(R"({"track": "Nope"})");
  ASSERT_FALSE(no_track.has_value());
  EXPECT_EQ(no_track.error().code, "notFound");
  EXPECT_EQ(no_track.error().message, "There's no track \"Nope\". The tracks are Screen, B-roll, Mic.");
  EXPECT_EQ(no_track.error().revision, session_->coordinator()->revision());

  // "med_" is only the beginning of the id med_b, and an id has to match in full.
  const auto no_media = post(R"({"media": "med_"})");
  ASSERT_FALSE(no_media.has_value());
  EXPECT_EQ(no_media.error().code, "notFound");
  EXPECT_EQ(no_media.error().message, "No media matches \"med_\". `nimbrello media` lists the files and their IDs.");
  EXPECT_EQ(no_media.error().revision, session_->coordinator()->revision());

  // This fails while the request is decoded, hence badRequest rather than notFound.
  const auto bad_time = post(R"({"from": "soon"})");
  ASSERT_FALSE(bad_time.has_value());
  EXPECT_EQ(bad_time.error().code, "badRequest");
  EXPECT_NE(bad_time.error().message.find("\"soon\" isn't a time."), std::string::npos) << bad_time.error().message;
}

}  // namespace
}  // namespace corvelin
