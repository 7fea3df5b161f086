#pragma once
// Plane geometry of the toolkit in logical pixels: y grows downwards, origin at the top left.

namespace corvelin::ui {

struct Point {
  float x = 0;
  float y = 0;

  friend bool operator==(const Point&, const Point&) = default;
};

template <class T>
struct Size {
  T width{};
  T height{};

  friend bool operator==(const Size&, const Size&) = default;
};

// One value per side, in the order top, right, bottom, left.
template <class T>
struct Edges {
  T top{};
  T right{};
  T bottom{};
  T left{};

  friend bool operator==(const Edges&, const Edges&) = default;
};

// One value per corner, clockwise from the top left.
template <class T>
struct Corners {
  T top_left{};
  T top_right{};
  T bottom_right{};
  T bottom_left{};

  friend bool operator==(const Corners&, const Corners&) = default;
};

struct Bounds {
  Point origin;
  Size<float> size;

  float right() const { return origin.x + size.width; }
  float bottom() const { return origin.y + size.height; }

  friend bool operator==(const Bounds&, const Bounds&) = default;
};

}  // namespace corvelin::ui
