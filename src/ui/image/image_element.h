#pragma once
// Pictures as elements: a file by path (decoded in the background by the image cache; nothing shows
// until it has loaded, and the window draws again then) or a shared picture. The picture is fitted into
// the content box, its visible part rounded by the element's corner radii and drawn at the element's
// opacity. A picture that failed to load draws nothing.
//
//   img(poster).object_fit(ObjectFit::cover).size(96).rounded(6)

#include <cstdint>
#include <string>
#include <variant>

#include "ui/elements/styled_element.h"
#include "ui/image/image.h"

namespace corvelin::ui {

enum class ObjectFit : std::uint8_t {
  fill,     // stretched over the box
  contain,  // as large as fits whole, centred
  cover,    // as small as covers the box, centred and cut by it
};

// Where a picture of the size lands in the box.
Bounds fitted(const Bounds& box, Size<float> picture, ObjectFit fit);

// Draws the picture fitted into the bounds, its visible part rounded by the radii, at the painter's
// opacity. Copies scaled for drawing come from the shared image cache.
void paint_image(Painter& painter, const SharedImage& image, const Bounds& bounds, ObjectFit fit,
                 const Corners<float>& radii = {});

class Img final : public StyledElement<Img>, private Measure {
 public:
  explicit Img(std::string path) : source_(std::move(path)) {}
  explicit Img(SharedImage image) : source_(std::move(image)) {}

  Img&& object_fit(ObjectFit fit) {
    fit_ = fit;
    return self();
  }

  NodeId request_layout(ElementContext& cx, NodeId parent) override;
  void prepaint(PrepaintContext& cx) override;
  void paint(PaintContext& cx) override;

 private:
  // A picture's natural size is its size in pixels.
  Size<float> measure(KnownSize known, Size<AvailableSpace> available) override;
  SharedImage known_image() const;

  std::variant<std::string, SharedImage> source_;
  ObjectFit fit_ = ObjectFit::fill;
};

inline Img img(std::string path) { return Img(std::move(path)); }
inline Img img(SharedImage image) { return Img(std::move(image)); }

}  // namespace corvelin::ui
