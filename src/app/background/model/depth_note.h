#pragma once
// Why a clip set behind the speaker draws in front of them for now: no camera take under it, or the take's
// matte is not made yet. No note once a matte under it is made.

#include <map>
#include <optional>
#include <string>

#include "app/background/model/matte_state.h"

namespace corvelin {
struct Clip;
struct Project;
}  // namespace corvelin

namespace corvelin::app::background {

struct DepthNote {
  std::string text;
  bool offers_download = false;  // the note offers the matte model's download

  friend bool operator==(const DepthNote&, const DepthNote&) = default;
};

// `mattes`: the camera takes' matte states by media id.
std::optional<DepthNote> depth_note(const Project& project, const Clip& clip,
                                    const std::map<std::string, MatteState>& mattes);

}  // namespace corvelin::app::background
