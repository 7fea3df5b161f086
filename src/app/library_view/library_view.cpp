/*
 * Defines construction, moves and destruction where OnlineUi is a complete type, which unique_ptr
 * needs to delete it.
 */
#include "app/library_view/library_view.h"

#include "app/library_tabs/online/online_assets.h"

namespace corvelin::app::library_view {

LibraryView::LibraryView() : online(std::make_unique<library_tabs::online::OnlineUi>()) {}

// Leaves the source's online null.
LibraryView::LibraryView(LibraryView&&) noexcept = default;
LibraryView& LibraryView::operator=(LibraryView&&) noexcept = default;
LibraryView::~LibraryView() = default;

}  // namespace corvelin::app::library_view
