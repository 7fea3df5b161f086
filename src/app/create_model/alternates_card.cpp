/*
 * Builds the card for a clip's alternate takes and turns a press on one of its buttons into an
 * edit. The project is only read: alternates_step returns a batch for the caller to apply, and
 * selected_proposal picks the clip id that a card can be built for.
 */
#include "app/create_model/alternates_card.h"

#include <algorithm>
#include <system_error>
#include <type_traits>
#include <utility>

#include "app/create_model/create_panel.h"
#include "assets/library/placement.h"
#include "core/editing/alternates.h"
#include "core/files/project_folder.h"

namespace corvelin::app::create {

namespace {

// Takes carry asset ids and clips carry media ids, so each asset id goes through
// placement::media_id before comparing. A match without a picture is passed over, and the first
// one with a picture wins.
std::optional<std::filesystem::path> take_picture(const std::string& media,
                                                  const std::vector<library_tabs::generate::Generation>& generations) {
  for (const library_tabs::generate::Generation& generation : generations) {
    for (const library_tabs::generate::Take& take : generation.takes) {
      if (take.picture && placement::media_id(take.asset.id) == media) return take.picture;
    }
  }
  return std::nullopt;
}

}  // namespace

std::optional<AlternatesCard> alternates_card(const Project& project, std::string_view clip_id,
                                              const std::vector<library_tabs::generate::Generation>& generations,
                                              const std::optional<std::filesystem::path>& folder) {
  const Clip* clip = project.clip(clip_id);
  if (!clip) return std::nullopt;
  std::optional<std::string> badge = alternates::badge(*clip);
  if (!badge) return std::nullopt;
  const MediaContent* playing = clip->content.as_media();
  AlternatesCard card{clip->id, std::move(*badge), {}, std::nullopt};
  for (const std::string& id : clip->alternates) {
    // An id the project no longer lists still gets a tile: its kind falls back to "clip" and only
    // a generated take can give it a picture.
    const MediaItem* item = project.media_item(id);
    const bool image = item && item->kind == MediaKind::image;
    std::optional<std::filesystem::path> picture = take_picture(id, generations);
    if (!picture && image && folder) {
      const std::filesystem::path file = project_folder::ProjectFolder::create(*folder).url(*item);
      std::error_code ignored;
      // With an error_code the check returns false instead of throwing, so an unreadable path just
      // leaves the tile without a picture.
      if (std::filesystem::is_regular_file(file, ignored)) picture = file;
    }
    card.tiles.push_back(
        AlternateTile{id, std::move(picture), image ? "image" : "clip", playing && playing->mediaID == id});
  }
  if (std::optional<library_tabs::generate::Generation> made = generation_of(*clip, generations)) {
    if (!made->summary.empty()) card.prompt = made->summary;
  }
  return card;
}

Result<EditBatch, std::string> alternates_step(const Project& project, std::string_view clip_id,
                                               const AlternateAction& action, std::optional<std::int64_t> revision) {
  // Previous, Next and Show keep this label. Accept and Drop replace it inside the visit, which
  // runs before the batch is made.
  std::string_view label = "Swap Alternate";
  Result<alternates::Commands, EditError> commands = std::visit(
      [&](const auto& asked) -> Result<alternates::Commands, EditError> {
        using Asked = std::decay_t<decltype(asked)>;
        if constexpr (std::is_same_v<Asked, AlternateAction::Previous>) {
          return alternates::step(project, clip_id, -1);
        } else if constexpr (std::is_same_v<Asked, AlternateAction::Next>) {
          return alternates::step(project, clip_id, 1);
        } else if constexpr (std::is_same_v<Asked, AlternateAction::Show>) {
          return alternates::swap(project, clip_id, asked.media);
        } else if constexpr (std::is_same_v<Asked, AlternateAction::Accept>) {
          label = "Accept Alternate";
          return alternates::accept(project, clip_id);
        } else {
          label = "Drop Alternates";
          return alternates::drop(project, clip_id);
        }
      },
      action.value);
  if (!commands) return unexpected(commands.error().to_string());
  // Success with no commands is reported as a refusal, so the caller never receives a batch that
  // changes nothing.
  if (commands->empty()) return unexpected(std::string("That take is on show already."));
  EditBatch batch = EditBatch::create(std::string(label), std::move(*commands));
  batch.expectedRevision = revision;
  return batch;
}

// With a and b selected and both carrying alternates, focus on b gives b, while focus elsewhere
// gives none because two candidates remain. If only a carries alternates, a is returned whatever
// has the focus.
std::optional<std::string> selected_proposal(const Project& project, const std::set<std::string>& selected,
                                             const std::optional<std::string>& focused) {
  std::vector<std::string> with;
  for (const std::string& id : selected) {
    const Clip* clip = project.clip(id);
    if (clip && !clip->alternates.empty()) with.push_back(id);
  }
  // The focus counts only when it is among the selected clips with alternates; otherwise the
  // single-candidate rule decides.
  if (focused && std::find(with.begin(), with.end(), *focused) != with.end()) return focused;
  if (with.size() == 1) return with.front();
  return std::nullopt;
}

}  // namespace corvelin::app::create
