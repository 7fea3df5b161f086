#pragma once
// Canvas drags with their snapping, and graphics mode: idle at start.

namespace corvelin::app::canvas {

struct CanvasUi {};

struct GraphicsUi {};

}  // namespace corvelin::app::canvas
