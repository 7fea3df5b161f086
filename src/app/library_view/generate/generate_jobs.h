#pragma once
// The Generated tab's side of the progress poll of a running generation (app/library_ui/progress_poll.h).

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "app/library_ui/progress_poll.h"
#include "assets/generation/generation_quote.h"

namespace corvelin {
class AssetLibrary;
}

namespace corvelin::app::library_view {
class LibraryView;
}

namespace corvelin::app::generate_jobs {

// The Generated tab's progress list while its generation is being made; none otherwise.
std::vector<TakeProgress>* generated_progress(library_view::LibraryView& view);

}  // namespace corvelin::app::generate_jobs
