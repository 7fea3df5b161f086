/*
 * Forwards to QtWindowAccess, so the declaration needs no Qt window header.
 */
#include "ui/testing/window_picture.h"

#include "ui/window/qt_window.h"

namespace corvelin::ui::testing {

Bitmap window_picture(Window& window, float scale) { return QtWindowAccess::picture(window, scale); }

}  // namespace corvelin::ui::testing
