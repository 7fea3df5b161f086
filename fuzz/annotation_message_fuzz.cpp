// Any bytes read as a drawing device's annotation frame give no message or a message that a store takes or
// refuses, and whose strokes render and draw into a small picture, never a crash or an unbounded allocation.
// The first byte picks the drawing time and the view size so fading and fitting paths are reached too.

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "record/feedback/annotation_messages.h"
#include "record/feedback/annotation_renderer.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace corvelin::record::feedback;
  if (size == 0) return 0;
  const std::uint8_t knob = data[0];
  const std::string_view frame(reinterpret_cast<const char*>(data) + 1, size - 1);
  AnnotationSnapshotStore store;
  bool changed = false;
  if (auto snapshot = AnnotationSnapshotMessage::decode(frame))
    changed |= store.apply_snapshot(snapshot->data, snapshot->session_id);
  if (auto delta = AnnotationDeltaMessage::decode(frame)) {
    changed |= store.apply_delta(delta->data, delta->session_id);
    // A second application is stale and changes nothing.
    if (store.apply_delta(delta->data, delta->session_id)) __builtin_trap();
  }
  if (!changed) return 0;
  AnnotationRenderer renderer;
  renderer.update(store.snapshot(), 0);
  const std::uint32_t side = 16 + (knob & 0x3f);
  const auto ops = renderer.ops(side, side * 0.75, (knob >> 6) * 0.4);
  std::vector<std::uint8_t> pixels(std::size_t{side} * side * 4, 0);
  draw_ink(ops, pixels.data(), side, side, std::size_t{side} * 4, 1.0);
  return 0;
}
