/*
 * Pins down the canonical text and the hash behind review fingerprints, from the raw hash up to
 * whole projects. Two kinds of check are combined: literal hashes guard the format against drift,
 * and fingerprints rebuilt from encode() and of_text() show which parts go into them. The
 * remaining tests cover numbers that cannot be encoded and ids shared by a clip and a transition.
 */
#include "core/review/review_fingerprint.h"

#include <cmath>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "core/json/containers.h"
#include "core/json/parse.h"
#include "core/json/writer.h"
#include "core/model/testing/test_timeline.h"

namespace corvelin {
namespace {

using namespace test_timeline;

// value() throws when the clip holds a non-finite number, so this is for clips that can be
// encoded.
std::string clip_text(const Clip& clip) { return review_fingerprint::encode(JsonCodec<Clip>::write(clip)).value(); }

Effect grade(double amount) {
  Effect effect;
  effect.id = "fx_grade";
  effect.type = "exposure";
  effect.params["amount"] = ParamValue::number(amount);
  return effect;
}

TEST(ReviewFingerprint, IsTheUnpaddedLowerCaseFnv1a64OfTheText) {
  const struct {
    const char* text;
    const char* fingerprint;
  } cases[] = {
      {"", "cbf29ce484222325"}, {"x7500", "41157ac45c93f7"},  // the top byte is zero
  };
  // The second text gives 14 digits, not 16, which shows that leading zeros are not filled in.
  for (const auto& c : cases) EXPECT_EQ(review_fingerprint::of_text(c.text), c.fingerprint) << c.text;
}

TEST(ReviewFingerprint, EncodesCompactlyWithSlashesEscapedAndRefusesNonFiniteDoubles) {
  // The keys are set in the order b, a, c/d and must come out sorted, with the slash escaped in
  // keys as well as in values.
  Object object;
  object.set("b", Json(Array{Json(1), Json("a/b")}));
  object.set("a", Json(1.5));
  object.set("c/d", Json(nullptr));
  EXPECT_EQ(review_fingerprint::encode(Json(object)), R"({"a":1.5,"b":[1,"a\/b"],"c\/d":null})");

  for (const double bad : {std::nan(""), std::numeric_limits<double>::infinity()}) {
    Object nested;
    // The bad number sits in an array within an object, after a harmless element, so the check has
    // to descend and keep going.
    nested.set("x", Json(Array{Json(Object{}), Json(bad)}));
    EXPECT_FALSE(review_fingerprint::finite(Json(nested)));
    EXPECT_EQ(review_fingerprint::encode(Json(nested)), std::nullopt);
  }
  // A number kept as the text it was read from is finite, whatever it says.
  EXPECT_TRUE(review_fingerprint::finite(parse(R"([1e999, {}, []])").value()));
}

TEST(ReviewFingerprint, OfAClipIsItsCanonicalTextHashedWithItsMediaLookAppended) {
  // Stored logs hold fingerprints like this one: a change of the canonical text invalidates them.
  const Project plain_clip = timeline({video("v1", "Screen", RippleMode::cut, {media_clip("clip_a", 1, 2)})});
  EXPECT_EQ(ReviewFingerprintObjects::create(plain_clip).fingerprint("clip_a"), "f601abcb148a3264");

  Clip clip = media_clip("clip_a", 1, 2);
  clip.name = "intro/outro";
  Project project = timeline({video("v1", "Screen", RippleMode::cut, {clip})});
  const std::string plain = ReviewFingerprintObjects::create(project).fingerprint("clip_a").value();
  EXPECT_EQ(plain, review_fingerprint::of_text(clip_text(clip)));
  EXPECT_NE(clip_text(clip).find(R"("name":"intro\/outro")"), std::string::npos);

  project.media[0].look = {grade(0.5)};
  const std::string graded = ReviewFingerprintObjects::create(project).fingerprint("clip_a").value();
  const std::string look_text =
      review_fingerprint::encode(JsonCodec<std::vector<Effect>>::write(project.media[0].look)).value();
  // The look's text follows the clip's text directly, with no separator, and both are hashed as
  // one string.
  EXPECT_EQ(graded, review_fingerprint::of_text(clip_text(clip) + look_text));

  // A look that cannot be encoded is left out; an empty look is the same as no media at all.
  project.media[0].look = {grade(std::nan(""))};
  // The fingerprint falls back to that of the clip alone and does not become none, unlike a bad
  // number in the clip itself.
  EXPECT_EQ(ReviewFingerprintObjects::create(project).fingerprint("clip_a"), plain);
  project.media[0].look.clear();
  EXPECT_EQ(ReviewFingerprintObjects::create(project).fingerprint("clip_a"), plain);
  project.media.clear();
  EXPECT_EQ(ReviewFingerprintObjects::create(project).fingerprint("clip_a"), plain);

  // Moving the clip changes it.
  project.videoTracks[0].clips[0].start = sec(1.5);
  // Placement is part of the fingerprint, although the diff's signature leaves it out.
  EXPECT_NE(ReviewFingerprintObjects::create(project).fingerprint("clip_a"), plain);
}

TEST(ReviewFingerprint, AClipHoldingANonFiniteNumberHasNone) {
  Clip clip = media_clip("clip_a", 0, 2);
  // One infinite field is enough to leave the clip without a fingerprint.
  clip.speed = std::numeric_limits<double>::infinity();
  const Project project = timeline({video("v1", "Screen", RippleMode::cut, {clip})});
  EXPECT_EQ(ReviewFingerprintObjects::create(project).fingerprint("clip_a"), std::nullopt);
}

TEST(ReviewFingerprint, LooksClipsUpBeforeTransitionsAndSkipsLookTracks) {
  Track v = video("v1", "Screen", RippleMode::cut, {media_clip("a", 0, 2), media_clip("b", 2, 2)});
  // The first transition deliberately takes the id of clip a, so asking for "a" shows which of the
  // two wins.
  v.transitions = {transition("a", "a", "b"), transition("tr_1", "a", "b")};
  const Project project = timeline({v, zoom_track("z", RippleMode::cut, {zoom_clip("zoom", 0, 1)}),
                                    layout_track("l", RippleMode::cut, {region_clip("region", 0, 1)})});
  const ReviewFingerprintObjects objects = ReviewFingerprintObjects::create(project);

  EXPECT_EQ(objects.fingerprint("a"), review_fingerprint::of_text(clip_text(project.videoTracks[0].clips[0])));
  EXPECT_EQ(
      objects.fingerprint("tr_1"),
      review_fingerprint::of_text(
          review_fingerprint::encode(JsonCodec<Transition>::write(project.videoTracks[0].transitions[1])).value()));
  // Zoom and layout clips are in the project but not in the tables, so their ids give the same
  // answer as an id that does not exist.
  EXPECT_EQ(objects.fingerprint("zoom"), std::nullopt);
  EXPECT_EQ(objects.fingerprint("region"), std::nullopt);
  EXPECT_EQ(objects.fingerprint("missing"), std::nullopt);
}

}  // namespace
}  // namespace corvelin
