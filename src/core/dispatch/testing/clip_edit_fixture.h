#pragma once
// For tests only: what the tests of the clip commands share on top of test_timeline.h: a media item
// that passes the content checks, a patch from JSON text, and running a command through the dispatcher.

#include <string>
#include <string_view>
#include <utility>

#include "core/dispatch/dispatch.h"
#include "core/json/parse.h"
#include "core/model/testing/test_timeline.h"

namespace corvelin::clip_edit_fixture {

using namespace test_timeline;

// The timeline's media "med_a" (a camera file) with picture and sound, and a second file "med_b" of the
// given role, so clips of either pass the content checks on video and audio tracks.
inline Project playable(Project p, MediaRole other_role = MediaRole::broll) {
  for (MediaItem& m : p.media) m.hasVideo = m.hasAudio = true;
  MediaItem b = MediaItem::with_id("med_b", "/media/b.mov", MediaKind::video, other_role);
  b.hasVideo = b.hasAudio = true;
  p.media.push_back(std::move(b));
  return p;
}

inline JSONValue json_patch(std::string_view json) { return JSONValue::from_json(parse(json).value()).value(); }

// Runs one command through the dispatcher, as a batch of one would. Taking the arguments as they are, not
// converted to the command variant, keeps the variant's overload machinery out of every test that builds commands.
template <class Command>
std::string run(Project& p, Command&& command, EditContext& context) {
  return outcome(editing::apply(EditCommand{std::forward<Command>(command)}, p, context));
}

}  // namespace corvelin::clip_edit_fixture
