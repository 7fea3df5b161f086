#pragma once
// The editor's side of the Library's host: made from the editor and its context for one update, it answers
// what the Library asks of the rest of the editor.

#include "app/editor/editor.h"
#include "app/editor/view_host_of.h"
#include "app/library_ui/library_host.h"

namespace corvelin::app::editor {

class LibraryHostOf final : public EditorViewHost<LibraryHostOf, library_view::LibraryHost, library_view::LibraryView,
                                                  &Editor::library_view> {
 public:
  using EditorViewHost::EditorViewHost;
};

}  // namespace corvelin::app::editor
