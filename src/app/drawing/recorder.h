#pragma once
// A drawing that keeps every call with its numbers instead of painting: what the tests compare with the
// numbers worked out by hand, and what the benchmark replays onto a real painter as its yardstick.
//
// Text is measured without fonts: each character is 0.6 × the size wide, unless a measure is given (one
// that answers none makes the line fail to shape).

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "app/drawing/drawing.h"

namespace corvelin::app::drawing {

struct PathCall {
  std::vector<Pt> points;
  Colour colour;
  double width = 0;  // 0 for a fill
  bool stroke = false;
};
struct TextCall {
  Label label;
  double width = 0;
  Pt at;
  double line_height = 0;
};
struct IconCall {
  std::string path;
  Rect rect;
  Colour colour;
};
struct ImageCall {
  std::string path;
  Rect rect;
};
struct ClipCall {
  Rect rect;
};
struct PopCall {};

using Call = std::variant<Quad, PathCall, TextCall, IconCall, ImageCall, ClipCall, PopCall>;

// The width of a text as the recorder measures it.
double recorded_width(const std::string& text, float size);

class Recorder final : public Drawing {
 public:
  using Measure = std::function<std::optional<double>(const Label&)>;

  Recorder() = default;
  explicit Recorder(Measure measure) : measure_(std::move(measure)) {}

  void quad(const Quad& quad) override;
  void fill_path(const std::vector<Pt>& points, Colour colour) override;
  void stroke_path(const std::vector<Pt>& points, double width, Colour colour) override;
  Line shape(const Label& label) override;
  void text(const Line& line, Pt at, double line_height) override;
  void icon(std::string_view path, Rect rect, Colour colour) override;
  void image(const std::string& path, Rect rect) override;
  void push_clip(Rect rect) override;
  void pop_clip() override;

  const std::vector<Call>& calls() const { return calls_; }
  void clear();

  // Every call of one kind, in order.
  template <class T>
  std::vector<T> all() const {
    std::vector<T> out;
    for (const Call& call : calls_) {
      if (const T* found = std::get_if<T>(&call)) out.push_back(*found);
    }
    return out;
  }
  // The texts drawn, in order.
  std::vector<std::string> texts() const;
  // How deep the clip stack is now.
  int clip_depth() const { return depth_; }

  // Makes the same calls on another drawing.
  void replay(Drawing& target) const;

 private:
  Measure measure_;
  std::vector<Call> calls_;
  std::vector<std::pair<Label, double>> lines_;
  int depth_ = 0;
};

}  // namespace corvelin::app::drawing
