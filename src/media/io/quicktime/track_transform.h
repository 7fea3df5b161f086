#pragma once
// A track's preferred transform as a track header stores it: the affine matrix (a, b, c, d, tx, ty) that maps
// the track's natural picture onto the movie.

namespace corvelin::av::quicktime {

struct TrackTransform {
  double a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;

  friend bool operator==(const TrackTransform&, const TrackTransform&) = default;
};

}  // namespace corvelin::av::quicktime
