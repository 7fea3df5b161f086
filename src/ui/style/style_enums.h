#pragma once
// The words of a style that choose between fixed ways of laying out and painting a box.

#include <cstdint>

namespace corvelin::ui {

// Block lays its children out as a column, each stretched to the full width.
enum class Display : std::uint8_t { block, flex, none };

// An absolute element sits in its parent's padding box by its insets and takes no room; a relative one
// takes its place in the flow and is then moved by its insets.
enum class Position : std::uint8_t { relative, absolute };

enum class FlexDirection : std::uint8_t { row, column };

enum class FlexWrap : std::uint8_t { no_wrap, wrap };

// Cross-axis alignment of items. As `align_items`, automatic is stretch; as `align_self`, it takes
// the parent's `align_items`.
enum class Align : std::uint8_t { automatic, start, end, center, stretch };

// How wrapped lines share the cross axis.
enum class AlignContent : std::uint8_t { stretch, start, end, center, space_between, space_around, space_evenly };

// How items share the main axis.
enum class Justify : std::uint8_t { start, end, center, space_between, space_around, space_evenly };

// Hidden and scrolled content is clipped by the painter; to the layout both mean that the element may
// shrink below its content.
enum class Overflow : std::uint8_t { visible, hidden, scroll };

enum class BorderStyle : std::uint8_t { solid, dashed };

}  // namespace corvelin::ui
