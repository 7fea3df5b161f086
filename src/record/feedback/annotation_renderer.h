#pragma once
// The platform-neutral half of the annotation overlay: the current strokes turned into drawing operations for a
// view of a given size at a given moment (fitted to the device's aspect, smoothed, pressure-shaped, coloured
// along the stroke, fading out when they expire), the drawing of those operations into a premultiplied BGRA
// picture, the interface of the panel that shows them, and the overlay that ties a store to its panel.
//
// View coordinates have their origin at the top left with y growing downwards.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "record/feedback/annotation_messages.h"

namespace corvelin::record::feedback {

struct RectD {
  double x = 0;
  double y = 0;
  double width = 0;
  double height = 0;
  friend bool operator==(const RectD&, const RectD&) = default;
};

struct MoveTo {
  double x = 0, y = 0;
  friend bool operator==(const MoveTo&, const MoveTo&) = default;
};
struct QuadTo {
  double cx = 0, cy = 0, x = 0, y = 0;
  friend bool operator==(const QuadTo&, const QuadTo&) = default;
};
struct LineTo {
  double x = 0, y = 0;
  friend bool operator==(const LineTo&, const LineTo&) = default;
};
using PathElement = std::variant<MoveTo, QuadTo, LineTo>;
using SharedPath = std::shared_ptr<const std::vector<PathElement>>;

struct InkColour {
  double red = 0, green = 0, blue = 0, alpha = 1;
  friend bool operator==(const InkColour&, const InkColour&) = default;
};

struct FillDot {
  RectD rect;
  InkColour colour;
};
struct StrokePath {
  double width = 1;
  InkColour colour;
  SharedPath path;
};
using InkOp = std::variant<FillDot, StrokePath>;

struct BuiltSegment {
  std::optional<double> gradient_position;
  SharedPath path;
  double width = 1;
};

struct BuiltStroke {
  std::optional<RectD> dot;
  std::vector<BuiltSegment> segments;
};

struct StrokeCacheKey {
  std::string color_hex;
  std::optional<std::string> gradient_to_color_hex;
  std::size_t point_count = 0;
  double normalized_width = 0;
  double fit_width = 0;
  double fit_height = 0;
  friend bool operator==(const StrokeCacheKey&, const StrokeCacheKey&) = default;
};

// The rectangle of the device's aspect fitted into a view, and the stroke scale (its smaller side, at least 1).
struct Fit {
  RectD rect;
  double scale = 1;
};
Fit fit_source(double aspect, double width, double height);

// The geometry of one stroke in view coordinates.
BuiltStroke build_stroke(const AnnotationStroke& stroke, const RectD& fitted, double scale);

// Opacity of an expiring stroke `age` seconds after it was first seen: 1, then a smoothstep fall over the last
// min(E / 2, 0.7) s; none once it is gone (or for a life of 0 or less).
std::optional<double> expiry_opacity(double expires_after, double age);
// Whether a stroke of that life is inside its fading window at that age.
bool fading(double expires_after, double age);

class AnnotationRenderer {
 public:
  // Takes the snapshot's strokes, forgets what belongs to ids no longer present, and notes `now` (seconds on
  // the panel's clock) as the first sighting of every expiring stroke not seen before.
  void update(const AnnotationSnapshot& snapshot, double now);
  // The drawing for a view of that size at that time; builds what the cache lacks.
  std::vector<InkOp> ops(double width, double height, double now);
  // Whether any stroke is fading at that time.
  bool any_fading(double now) const;

  const std::vector<AnnotationStroke>& strokes() const { return strokes_; }
  std::uint64_t revision() const { return revision_; }
  double source_aspect_ratio() const { return source_aspect_ratio_; }
  std::size_t cached() const { return cache_.size(); }
  std::optional<double> first_seen(const std::string& id) const;

 private:
  std::vector<AnnotationStroke> strokes_;
  std::uint64_t revision_ = 0;
  double source_aspect_ratio_ = kDefaultSourceAspect;
  std::map<std::string, std::pair<StrokeCacheKey, std::shared_ptr<const BuiltStroke>>, std::less<>> cache_;
  std::map<std::string, double, std::less<>> first_seen_;
};

// Draws the operations, in order and source over, into premultiplied BGRA pixels of `width` × `height` whose
// origin is the view's; `scale` is pixels per view unit. Round caps and joins.
void draw_ink(std::span<const InkOp> ops, std::uint8_t* pixels, std::uint32_t width, std::uint32_t height,
              std::size_t bytes_per_row, double scale);

// What shows the strokes over a display.
class OverlayPanel {
 public:
  struct Shown {
    std::uint32_t screen = 0;
    std::uint32_t window = 0;
    friend bool operator==(const Shown&, const Shown&) = default;
  };
  virtual ~OverlayPanel() = default;
  // Over the requested display (or a default one), visible; none when it could not show.
  virtual std::optional<Shown> show(std::optional<std::uint32_t> display) = 0;
  // Off the screen; the strokes stay.
  virtual void hide() = 0;
  virtual void update(const AnnotationSnapshot& snapshot) = 0;
};

class AnnotationOverlay {
 public:
  explicit AnnotationOverlay(std::unique_ptr<OverlayPanel> panel) : panel_(std::move(panel)) {}

  // Clears `paused` and shows the panel on the requested display, else the preferred one, else the last one.
  void start(std::optional<std::uint32_t> requested);

  AnnotationSnapshotStore store;
  std::optional<std::uint32_t> shown_screen;
  std::optional<std::uint32_t> window_number;
  std::optional<std::uint32_t> preferred_screen;
  bool shown = false;
  bool paused = false;

  OverlayPanel& panel() { return *panel_; }

 private:
  std::unique_ptr<OverlayPanel> panel_;
};

}  // namespace corvelin::record::feedback
