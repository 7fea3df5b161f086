/*
 * Runs both functions over one track list in which each track is accepted or refused for a
 * different reason.
 */
#include "app/graphics_mode/graphics_tracks.h"

#include <gtest/gtest.h>

#include "core/model/project.h"
#include "core/model/testing/test_timeline.h"

namespace corvelin::app::graphics_mode {
namespace {

// By default an empty video track, so each case spells out only what matters to it.
Track track(std::string id, std::string name, std::vector<Clip> clips = {}, TrackKind kind = TrackKind::video) {
  Track t;
  t.id = std::move(id);
  t.name = std::move(name);
  t.kind = kind;
  t.clips = std::move(clips);
  return t;
}

TEST(GraphicsTracks, NamedOrHoldingWordsOrGraphicsButNeverCaptions) {
  using test_timeline::media_clip;
  using test_timeline::text_clip;
  // "cap" is refused for its name despite its text clip, "scr" holds only media, and "aud" has a
  // fitting name but is audio. "txt" gets in by its contents alone, "gfx" and "zed" by name alone.
  const TrackList tracks{
      track("cap", "CAPTIONS", {text_clip("c", 0, 1)}),
      track("txt", "titles", {text_clip("t", 0, 1)}),
      track("scr", "Screen", {media_clip("m", 0, 1)}),
      track("gfx", "graphics"),
      track("zed", "Text"),
      track("aud", "Graphics", {}, TrackKind::audio),
  };
  EXPECT_EQ(graphics_tracks(tracks), (std::vector<std::string>{"txt", "gfx", "zed"}));
  // Same ids as above, but in alphabetical order instead of track order.
  EXPECT_EQ(graphics_track_set(tracks), (std::set<std::string>{"gfx", "txt", "zed"}));
}

}  // namespace
}  // namespace corvelin::app::graphics_mode
