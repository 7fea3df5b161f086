/*
 * Checks the edit commands built for a clip with alternates, as well as its badge and validation
 * text. Most tests start from the project made by takes(), in which one linked clip can be stepped
 * and the other clips each break one precondition. The builders only read the project, so the
 * tests look at their result in three ways: as JSON text, as a patch merged into the clip, and as
 * a batch applied to a copy of the project. The last way shows that the commands fit the
 * dispatcher and not just the expected text.
 */
#include "core/editing/alternates.h"

#include <gtest/gtest.h>

#include <limits>

#include "core/commands/edit_command.h"
#include "core/dispatch/apply_on_copy.h"
#include "core/json/merge_patch.h"
#include "core/json/writer.h"

namespace corvelin {
namespace {

// Each row but the valid ones is built to give one text, and the rows with several faults fix
// which one is reported. With alternates a, x and y, both x and y are missing, yet only x is
// named. The first row plays the unknown file zz and still passes, because a clip with an empty
// list isn't examined further.
TEST(Alternates, ProblemFirstThatApplies) {
  Project p;
  MediaItem a;
  a.id = "a";
  MediaItem b;
  b.id = "b";
  p.media = {a, b};
  // The id is fixed to "c" because the expected texts quote it. Start and length are arbitrary, as
  // no row depends on them.
  auto make = [](ClipContent content, std::vector<std::string> alternates) {
    Clip c = Clip::create(std::move(content), Time{0}, Time{1});
    c.id = "c";
    c.alternates = std::move(alternates);
    return c;
  };
  struct Case {
    Clip clip;
    bool video;
    std::optional<std::string> expected;
  };
  std::vector<Case> cases = {
      {make(ClipContent::media("zz"), {}), true, std::nullopt},
      {make(ClipContent::solid(RGBA{}), {"a"}), true, "Clip c has alternates but doesn't play a file."},
      {make(ClipContent::media("a"), {"a"}), false, "Clip c is sound; only a picture has alternates."},
      {make(ClipContent::media("a"), {"a", "x", "y"}), true, "Clip c's alternate x is missing media."},
      {make(ClipContent::media("q"), {"a", "b"}), true, "Clip c plays q, which isn't among its alternates."},
      {make(ClipContent::media("b"), {"a", "b"}), true, std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(alternates::problem(p, c.clip, c.video), c.expected);
}

}  // namespace
}  // namespace corvelin

namespace corvelin {
namespace {

// A file given no seconds, such as the still image, keeps the duration that with_id gave it.
MediaItem file(std::string id, std::string path, MediaKind kind, std::optional<double> seconds) {
  MediaItem m = MediaItem::with_id(std::move(id), std::move(path), kind, MediaRole::broll);
  if (seconds) m.duration = Time::from_seconds(*seconds);
  return m;
}

Clip clip(std::string id, std::string media, double start, double seconds, std::vector<std::string> alternates) {
  Clip c = Clip::create(ClipContent::media(std::move(media)), Time::from_seconds(start), Time::from_seconds(seconds));
  c.id = std::move(id);
  c.alternates = std::move(alternates);
  return c;
}

// "v" plays the second of three takes (A, B, C) and is linked to its sound "va" and to "vo", which
// plays another file.
Project takes() {
  // The clips after "v" are there for the refusals: "plain" has no alternates, "solid" has a list
  // but plays no file, and "other" plays m_x, which its list lacks, while the list names m_gone,
  // which is no media item. Changing a file length or a list here shifts the expected values of
  // several tests.
  Project p = Project::create("Takes");
  p.media = {
      file("m_a", "/media/Take A.mov", MediaKind::video, 10), file("m_b", "/media/Take B.mov", MediaKind::video, 6),
      file("m_c", "/media/Take C.mov", MediaKind::video, 20), file("m_img", "/media/still.png", MediaKind::image, {}),
      file("m_x", "/media/other.mov", MediaKind::video, 30)};
  Track v;
  v.id = "trk_v";
  v.kind = TrackKind::video;
  v.name = "B-roll";
  v.clips = {clip("v", "m_b", 0, 4, {"m_a", "m_b", "m_c"}), clip("plain", "m_a", 10, 2, {}),
             clip("solid", "m_a", 20, 2, {"m_a"}), clip("other", "m_x", 30, 2, {"m_a", "m_c", "m_gone"})};
  // One group name on three clips over two tracks makes them partners. Only "va" shares the file
  // of "v", so "vo" shows that a link alone doesn't make a partner follow a swap.
  v.clips[0].linkGroup = "lnk_1";
  // clip() can only build media content, so the content is replaced afterwards and the list
  // {"m_a"} stays.
  v.clips[2].content = ClipContent::solid(RGBA{});
  Track a;
  a.id = "trk_a";
  a.kind = TrackKind::audio;
  a.name = "Sound";
  a.clips = {clip("va", "m_b", 0, 4, {}), clip("vo", "m_x", 5, 2, {})};
  a.clips[0].linkGroup = "lnk_1";
  a.clips[1].linkGroup = "lnk_1";
  p.videoTracks = {v};
  p.audioTracks = {a};
  return p;
}

// Turns success into "ok", so a refusal and a success can be compared in the same way and a
// failing check prints the message.
template <class T>
std::string error_of(const Result<T, EditError>& r) {
  return r ? "ok" : r.error().to_string();
}

// Each command as compact JSON, one per line.
std::string texts(const alternates::Commands& commands) {
  std::string out;
  for (const EditCommand& c : commands) out += to_compact(JsonCodec<EditCommand>::write(c)) + "\n";
  return out;
}

// The first part runs all four builders on the same two ids, since they must refuse an unknown
// clip and an ordinary clip with the same words. The rest covers refusals that depend on the file
// or on the clip's content.
TEST(Alternates, CommonRefusals) {
  const Project p = takes();
  for (const char* id : {"zz", "plain"}) {
    // The conversion to std::string makes this a comparison of text; two plain character pointers
    // would be compared by address.
    const std::string expected =
        id == std::string("zz") ? "Not found: clip zz" : "Invalid edit: plain has no alternates: it's an ordinary clip";
    EXPECT_EQ(error_of(alternates::drop(p, id)), expected);
    EXPECT_EQ(error_of(alternates::step(p, id, 1)), expected);
    EXPECT_EQ(error_of(alternates::swap(p, id, "m_a")), expected);
    EXPECT_EQ(error_of(alternates::accept(p, id)), expected);
  }
  // m_x is a media item of the project, so being known isn't enough: the file must be in the
  // clip's own list.
  EXPECT_EQ(error_of(alternates::swap(p, "v", "m_x")), "Invalid edit: m_x isn't one of v's alternates (m_a, m_b, m_c)");
  EXPECT_EQ(error_of(alternates::swap(p, "solid", "m_a")), "Invalid edit: solid doesn't play a file");
  // The reverse case: m_gone is in the list but the project has no such item.
  EXPECT_EQ(error_of(alternates::swap(p, "other", "m_gone")), "Not found: media m_gone");
  // A step counts from the position of the playing file, so it has no starting point here. A swap
  // names its target outright, which is why the next check succeeds on the same clip.
  EXPECT_EQ(error_of(alternates::step(p, "other", 1)), "Invalid edit: other's own file isn't among its alternates");
  EXPECT_EQ(error_of(alternates::swap(p, "other", "m_c")), "ok");
}

// The drop names only "v" and leaves finding the partners to includeLinked. In the accept patch,
// null removes the key, as a JSON merge patch does, so the list goes and the content isn't
// mentioned.
TEST(Alternates, DropAndAcceptBuildOneCommand) {
  const Project p = takes();
  EXPECT_EQ(texts(alternates::drop(p, "v").value()),
            R"({"removeClips":{"clipIDs":["v"],"includeLinked":true,"ripple":false}})"
            "\n");
  EXPECT_EQ(texts(alternates::accept(p, "v").value()), R"({"updateClip":{"clipID":"v","patch":{"alternates":null}}})"
                                                       "\n");
}

// "v" plays index 1 of 3. A step of 4 gives 5, which wraps to 2 (m_c); -1 gives 0 (m_a); -3 comes
// back to 1, so nothing is to be done.
TEST(Alternates, StepWrapsRoundTheList) {
  const Project p = takes();
  struct Case {
    std::int64_t step;
    const char* media;  // null: nothing to do
  };
  // The smallest 64-bit value has no positive counterpart and would overflow if negated or moved
  // further down. It leaves 1 when reduced modulo 3, so index 1 becomes 2, which is m_c.
  const Case cases[] = {{1, "m_c"},    {-1, "m_a"},  {4, "m_c"},
                        {-3, nullptr}, {0, nullptr}, {std::numeric_limits<std::int64_t>::min(), "m_c"}};
  for (const Case& c : cases) {
    const auto stepped = alternates::step(p, "v", c.step);
    ASSERT_TRUE(stepped) << c.step;
    if (!c.media) {
      EXPECT_TRUE(stepped->empty()) << c.step;
    } else {
      // A step must equal the swap to the same file, so whatever the swap tests prove about
      // fitting and partners holds for these steps too.
      EXPECT_EQ(*stepped, alternates::swap(p, "v", c.media).value()) << c.step;
    }
  }
  EXPECT_TRUE(alternates::swap(p, "v", "m_b").value().empty());
}

// m_c lasts 20 s and the clip 4 s, so nothing needs shortening and each patch holds the content
// alone. The clip itself comes first, then its partner.
TEST(Alternates, SwapChangesTheClipAndItsPartnersPlayingTheSameFile) {
  const Project p = takes();
  EXPECT_EQ(texts(alternates::swap(p, "v", "m_c").value()),
            R"({"updateClip":{"clipID":"v","patch":{"content":{"media":{"mediaID":"m_c"}}}}})"
            "\n"
            R"({"updateClip":{"clipID":"va","patch":{"content":{"media":{"mediaID":"m_c"}}}}})"
            "\n");
}

// Each row puts a 10 s clip on m_a, swaps it, and merges the resulting patch into the clip as it
// was before.
TEST(Alternates, SwapFitsTheClipToTheNewFile) {
  struct Case {
    const char* media;
    double source_start;
    double speed;
    // Unset is a value of its own here, distinct from false, so the rows can leave the clip's
    // field empty.
    std::optional<bool> hold_edges;
    bool freeze;
    const char* name;
    // Afterwards:
    double new_source_start, new_duration, new_speed;
    bool new_freeze;
    const char* new_name;
  };
  const Case cases[] = {
      // A 10 s clip 4 s into the file; the 6 s file has 2 s left, 1 s at double speed.
      {"m_b", 4, 1, std::nullopt, false, nullptr, 4, 2, 1, false, nullptr},
      {"m_b", 4, 2, std::nullopt, false, nullptr, 4, 1, 2, false, nullptr},
      // Past the new file's end: from its start, at most its length.
      {"m_b", 7, 1, std::nullopt, false, nullptr, 0, 6, 1, false, nullptr},
      // Holding its edges, only the file changes; a freeze frame keeps its length.
      {"m_b", 4, 1, true, false, nullptr, 4, 10, 1, false, nullptr},
      {"m_b", 7, 1, std::nullopt, true, nullptr, 0, 10, 1, true, nullptr},
      // An image plays from its start at normal speed, frozen or not.
      {"m_img", 4, 2, std::nullopt, true, nullptr, 0, 10, 1, false, nullptr},
      // A name taken from the file follows it; the user's own name stays.
      {"m_c", 0, 1, std::nullopt, false, "Take A", 0, 10, 1, false, "Take C"},
      {"m_c", 0, 1, std::nullopt, false, "Opening", 0, 10, 1, false, "Opening"},
  };
  for (const Case& c : cases) {
    Project p = takes();
    Clip& v = p.videoTracks[0].clips[0];
    v.content = ClipContent::media("m_a");
    // Without a link group the swap concerns this clip alone, so exactly one command is expected
    // below.
    v.linkGroup.reset();
    v.duration = Time::from_seconds(10);
    v.speed = c.speed;
    v.sourceStart = Time::from_seconds(c.source_start);
    v.holdEdges = c.hold_edges;
    v.freezeFrame = c.freeze;
    if (c.name) v.name = c.name;
    v.alternates = {"m_a", "m_b", "m_c", "m_img"};
    const auto commands = alternates::swap(p, "v", c.media).value();
    ASSERT_EQ(commands.size(), 1u);
    const auto& args = std::get<UpdateClipArgs>(commands[0].value);
    EXPECT_EQ(args.clipID, "v");
    // swap() takes the project as const, so v is still the clip before the change, and fields the
    // patch leaves out keep their values.
    const Clip after = apply_merge_patch(args.patch, v).value();
    EXPECT_EQ(after.content, ClipContent::media(c.media));
    EXPECT_EQ(after.sourceStart, Time::from_seconds(c.new_source_start)) << c.media << " " << c.source_start;
    EXPECT_EQ(after.duration, Time::from_seconds(c.new_duration)) << c.media << " " << c.source_start;
    EXPECT_EQ(after.speed, c.new_speed);
    EXPECT_EQ(after.freezeFrame, c.new_freeze);
    EXPECT_EQ(after.name, c.new_name ? std::optional<std::string>(c.new_name) : std::nullopt);
    // Only the six fields a swap may touch are copied over; the comparison of whole clips then
    // catches a change to anything else, such as the alternates or the start.
    Clip expected = v;
    expected.content = after.content;
    expected.sourceStart = after.sourceStart;
    expected.duration = after.duration;
    expected.speed = after.speed;
    expected.freezeFrame = after.freezeFrame;
    expected.name = after.name;
    EXPECT_EQ(after, expected);  // nothing else changes
  }
}

// The commands are only worth anything when the dispatcher takes them as built.
TEST(Alternates, TheBuiltCommandsApplyAsOneBatch) {
  Project p = takes();
  // The swap puts m_c on a video track and on an audio track, so the files are marked as having
  // both picture and sound.
  for (MediaItem& m : p.media) m.hasVideo = m.hasAudio = true;
  // If the batch is refused, the failure is recorded and the project given comes back, so the
  // later steps still have one to work on.
  auto run = [](const Project& project, const Result<alternates::Commands, EditError>& commands) {
    EXPECT_TRUE(commands);
    auto applied = apply_on_copy(project, commands.value(), EditContext::seeded(1));
    EXPECT_TRUE(applied) << (applied ? "" : applied.error().error.to_string());
    return applied ? applied->project : project;
  };

  const Project swapped = run(p, alternates::step(p, "v", 1));
  EXPECT_EQ(swapped.clip("v")->content, ClipContent::media("m_c"));
  EXPECT_EQ(swapped.clip("va")->content, ClipContent::media("m_c"));
  EXPECT_EQ(swapped.clip("vo")->content, ClipContent::media("m_x"));
  EXPECT_EQ(alternates::badge(*swapped.clip("v")), "3 of 3");

  // Accepting starts from the swapped project, which shows that the file kept is the one playing
  // now, m_c, not the m_b it began with.
  const Project accepted = run(swapped, alternates::accept(swapped, "v"));
  EXPECT_TRUE(accepted.clip("v")->alternates.empty());
  EXPECT_EQ(accepted.clip("v")->content, ClipContent::media("m_c"));
  EXPECT_EQ(alternates::badge(*accepted.clip("v")), std::nullopt);

  // The clip goes with its linked partners; the gap stays.
  const Project dropped = run(p, alternates::drop(p, "v"));
  for (const char* id : {"v", "va", "vo"}) EXPECT_FALSE(dropped.clip(id)) << id;
  // "plain" starts at 10 s on the track that "v" left; closing the 4 s gap would have moved it to
  // 6 s.
  EXPECT_EQ(dropped.clip("plain")->start, p.clip("plain")->start);
}

// With m_b, m_a, m_b the total still counts the repeated file, giving "1 of 3". The last case has
// a list but plays no file, so it gets no badge.
TEST(Alternates, BadgeCountsTheFirstPositionOfThePlayingFile) {
  Clip c = clip("v", "m_b", 0, 1, {"m_a", "m_b", "m_c"});
  EXPECT_EQ(alternates::badge(c), "2 of 3");
  c.alternates = {"m_b", "m_a", "m_b"};
  EXPECT_EQ(alternates::badge(c), "1 of 3");
  c.alternates = {"m_a"};
  EXPECT_EQ(alternates::badge(c), std::nullopt);
  c.alternates = {};
  EXPECT_EQ(alternates::badge(c), std::nullopt);
  c = clip("s", "m_b", 0, 1, {"m_b"});
  c.content = ClipContent::solid(RGBA{});
  EXPECT_EQ(alternates::badge(c), std::nullopt);
}

}  // namespace
}  // namespace corvelin
