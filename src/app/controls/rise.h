#pragma once
// How far through its entrance a card or a chip is drawn: the sheets and the export pieces rise alike.

namespace corvelin::app::controls {

// At progress p: its opacity and how far above its place it still is. Reduced motion fades it without
// moving it.
struct Rise {
  float opacity = 1;
  float offset = 0;
  friend bool operator==(const Rise&, const Rise&) = default;
};
Rise rise_at(float p, bool reduce_motion);

}  // namespace corvelin::app::controls
