/*
 * Turns entrance progress into opacity and offset; NaN counts as 0.
 */
#include "app/controls/rise.h"

namespace corvelin::app::controls {

Rise rise_at(float p, bool reduce_motion) {
  const float t = p >= 0 && p <= 1 ? p : (p > 1 ? 1.0f : 0.0f);
  // At 0.5 that is opacity 0.5 and offset 3.
  return {t, reduce_motion ? 0.0f : (1 - t) * 6};
}

}  // namespace corvelin::app::controls
