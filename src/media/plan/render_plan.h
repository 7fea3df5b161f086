#pragma once
// What a render has to decode, matte, mix and stack, worked out once from a project without touching a file:
// the planned picture, matte and sound segments on their decoder lanes, the stacks of layers on screen in
// time order with transitions nested between the layers they join, and the warnings for the user.

#include <cstddef>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/model/transition.h"
#include "core/time/time.h"
#include "media/plan/planned_segment.h"

namespace corvelin::render {

// One clip drawn in a stack. `lane` and `matte_lane` are the lanes of the clip's picture and matte
// segments; a clip that isn't read from a movie (text, solids, graphics, stills, pictures left out) has none.
struct LayerRef {
  std::optional<std::size_t> lane;
  std::optional<std::size_t> matte_lane;
  std::string clip_id;
  std::size_t track = 0;  // index into the project's video tracks

  friend bool operator==(const LayerRef&, const LayerRef&) = default;
};

// A transition placed in time: the window where it runs.
struct TransitionRef {
  Transition transition;
  Time start;
  Time duration;
  std::size_t track = 0;  // the video track's index; 0 on audio tracks

  friend bool operator==(const TransitionRef&, const TransitionRef&) = default;
};

struct StackNode {
  // One clip, drawn without a transition.
  struct Layer {
    LayerRef ref;

    friend bool operator==(const Layer&, const Layer&) = default;
  };
  // A transition between its outgoing and incoming sides; either may be absent (a fade at a clip's start or
  // end) and either may itself be a transition where transitions overlap. Sides are shared and never changed.
  struct Transition {
    TransitionRef ref;
    std::shared_ptr<const StackNode> from;
    std::shared_ptr<const StackNode> to;

    friend bool operator==(const Transition& a, const Transition& b);
  };

  std::variant<Layer, Transition> value;

  // The layers of the node, depth first, the outgoing side before the incoming one.
  std::vector<LayerRef> layers() const;

  friend bool operator==(const StackNode&, const StackNode&) = default;
};

// What is stacked on screen over [start, start + duration); the stack doesn't change within it. Nodes of the
// first video track come first, within a track in its clip order.
struct PlannedInstruction {
  std::vector<StackNode> stack;
  Time start;
  Time duration;

  friend bool operator==(const PlannedInstruction&, const PlannedInstruction&) = default;
};

struct RenderPlan {
  std::vector<PlannedSegment> segments;          // picture and matte, each matte after its picture
  std::vector<PlannedSegment> sound_segments;    // file sound and isolated voice
  std::vector<PlannedInstruction> instructions;  // covering 0 to duration, in time order
  std::vector<std::string> warnings;             // no two equal, in order of first occurrence
  Time duration;
  std::size_t picture_lanes = 0;
  std::size_t sound_lanes = 0;

  friend bool operator==(const RenderPlan&, const RenderPlan&) = default;
};

// The planner's warnings, each text listed once in the order it first arose.
struct RenderPlannerWarnings {
  std::vector<std::string> messages;
  std::set<std::string, std::less<>> seen;

  void add(std::string message);
};

// The display name of a codec this computer can't decode, from a media item's four-character code.
std::string codec_name(std::string_view code);

}  // namespace corvelin::render
