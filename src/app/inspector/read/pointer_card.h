#pragma once
// The project-wide Pointer card shown with a screen recording: the look's pointer style with every default
// filled in.

#include "app/inspector/panel.h"

namespace corvelin {
struct Project;
}

namespace corvelin::app::inspector::read {

// Size, Hide When Idle, Click Ripples and, while ripples are on, their colour; headed by a notice when no
// media item of the project carries a separately recorded pointer.
Card pointer_card(const Project& project);

}  // namespace corvelin::app::inspector::read
