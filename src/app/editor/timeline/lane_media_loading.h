#pragma once
// Keeping the lanes' picture strips and sound peaks filled without blocking the interface: every poll
// looks, at most once in 2 s and with at most one load in flight per project, for media the lanes show
// but the store lacks, and loads it from the analysis cache in the background. The result goes into a
// fresh copy of the store, which replaces the shared one whole, and only for the opening that asked.
// When a project closes, the thumbnails the painter drew leave the image cache.

#include <chrono>
#include <set>
#include <string>

namespace corvelin::ui {
class ImageCache;
template <class T>
class Context;
}  // namespace corvelin::ui

namespace corvelin::app::editor {

class Editor;

inline constexpr std::chrono::seconds kLaneMediaCheck{2};

// `Editor::load_lane_media` is one poll tick's look (it may start one load), and `Editor::release_thumbnails`
// empties the editor's thumbnails out of the application's image cache.

// Empties the set and takes each path's picture out of the cache, freeing the copies drawn from it.
void release_thumbnails(std::set<std::string>& paths, ui::ImageCache& cache);

}  // namespace corvelin::app::editor
