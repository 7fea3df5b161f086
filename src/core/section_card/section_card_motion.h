#pragma once
// A section card's motion as pure functions of time: a slanted wipe in led by three coloured bands, the
// text coming in under a blinking cursor, and a wipe out led by the same bands. Times are seconds from the
// card's start; places are in frame widths (0 the left side, 1 the right).

#include <array>
#include <cstddef>
#include <optional>

namespace corvelin {

// A timing curve from (0, 0) to (1, 1) with control points (x1, y1) and (x2, y2).
struct CubicBezier {
  double x1 = 0;
  double y1 = 0;
  double x2 = 1;
  double y2 = 1;

  // The eased value of x: 0 up to 0 (and for NaN), 1 from 1 on.
  double value(double x) const;

  friend bool operator==(const CubicBezier&, const CubicBezier&) = default;
};

// The curve of the wipes and bands, and the curve of the text coming in.
inline constexpr CubicBezier sweep_curve{0.65, 0, 0.35, 1};
inline constexpr CubicBezier content_curve{0.16, 1, 0.3, 1};

// One slanted edge in flight, a wipe edge or the left edge of a band. At row y of a W x H frame it lies
// at x = W * (position - slant / 2) + slant * W * y / H; a band reaches 0.46 frame widths right of it.
struct SectionCardMotionBand {
  double position = 0;  // where the edge crosses the middle row
  double slant = 0;     // how far right the bottom end lies from the top end
  double aspect = 0;    // the motion's aspect, for the renderer

  friend bool operator==(const SectionCardMotionBand&, const SectionCardMotionBand&) = default;
};

// The wipes at one time: the card shows left of wipe_in and right of wipe_out.
struct SectionCardReveal {
  std::optional<SectionCardMotionBand> wipe_in;
  std::optional<SectionCardMotionBand> wipe_out;
  bool outside = false;  // nothing of the card shows

  friend bool operator==(const SectionCardReveal&, const SectionCardReveal&) = default;
};

// A band in flight with its index: 0 paints the accent, 1 band2, 2 band3.
struct IndexedSectionCardBand {
  int index = 0;
  SectionCardMotionBand band;

  friend bool operator==(const IndexedSectionCardBand&, const IndexedSectionCardBand&) = default;
};

// The bands in flight at one time, entering ones first: at most three entering and three leaving, held
// in place so a frame's query allocates nothing.
class SectionCardBands {
 public:
  static constexpr std::size_t capacity = 6;

  void push_back(const IndexedSectionCardBand& band) { items_[size_++] = band; }
  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  const IndexedSectionCardBand& operator[](std::size_t i) const { return items_[i]; }
  const IndexedSectionCardBand* begin() const { return items_.data(); }
  const IndexedSectionCardBand* end() const { return items_.data() + size_; }

 private:
  std::array<IndexedSectionCardBand, capacity> items_{};
  std::size_t size_ = 0;
};

struct SectionCardMotion {
  double duration = 0;     // seconds, never negative
  double aspect = 0.5625;  // frame height over width, above 0

  // A negative or NaN duration becomes 0; an aspect not above 0 (NaN included) becomes 0.5625.
  static SectionCardMotion create(double duration, double aspect);

  SectionCardBands bands(double t) const;
  SectionCardReveal reveal(double t) const;
  // 0 to 1: how far the text has come in; 1 for a card of length 0.
  double content_progress(double t) const;
  // Whether the text cursor shows at t for a card of that duration (the props' cursor switch aside).
  static bool cursor_lit(double duration, double t);

  // The edge at sweep progress p (0 to 1) of a frame of this aspect.
  SectionCardMotionBand edge_at(double p) const;

  friend bool operator==(const SectionCardMotion&, const SectionCardMotion&) = default;
};

}  // namespace corvelin
