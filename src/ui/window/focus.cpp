/*
 * Hands out process-wide focus ids and passes each focus question to the window.
 */
#include "ui/window/focus.h"

#include <atomic>

#include "ui/window/window.h"
#include "ui/window/window_input.h"

namespace corvelin::ui {
namespace {

std::atomic<FocusId> next_focus{1};

}  // namespace

// Relaxed order is enough: the increment alone keeps ids distinct, and no other data depends on
// it.
FocusHandle::FocusHandle() : id_(std::make_shared<const FocusId>(next_focus.fetch_add(1, std::memory_order_relaxed))) {}

bool FocusHandle::is_focused(const Window& window) const { return window.input().focused() == id(); }

bool FocusHandle::contains_focused(const Window& window) const { return window.input().contains_focused(id()); }

void FocusHandle::focus(Window& window) const { window.focus(*this); }

}  // namespace corvelin::ui
