#pragma once
// The alternates card of a clip that carries several takes: which take plays, a tile for each take, and the
// edits its buttons ask for (step through the takes, show one, keep the one on show, drop the clip).

#include <cstdint>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "app/library_tabs/generate/generation_takes.h"
#include "core/commands/edit_batch.h"
#include "core/model/project.h"
#include "core/result.h"

namespace corvelin::app::create {

struct AlternateTile {
  std::string media;
  std::optional<std::filesystem::path> picture;
  std::string kind;  // "image" or "clip"
  bool showing = false;

  friend bool operator==(const AlternateTile&, const AlternateTile&) = default;
};

struct AlternatesCard {
  std::string clip;
  std::string badge;  // "2 of 3"
  std::vector<AlternateTile> tiles;
  std::optional<std::string> prompt;  // of the generation that made the clip

  friend bool operator==(const AlternatesCard&, const AlternatesCard&) = default;
};

struct AlternateAction {
  struct Previous {
    friend bool operator==(const Previous&, const Previous&) = default;
  };
  struct Next {
    friend bool operator==(const Next&, const Next&) = default;
  };
  struct Show {
    std::string media;
    friend bool operator==(const Show&, const Show&) = default;
  };
  struct Accept {
    friend bool operator==(const Accept&, const Accept&) = default;
  };
  struct Drop {
    friend bool operator==(const Drop&, const Drop&) = default;
  };
  std::variant<Previous, Next, Show, Accept, Drop> value;

  friend bool operator==(const AlternateAction&, const AlternateAction&) = default;
};

// None when the clip is gone or plays no file of its list. Pictures come from the generated takes, else
// from a still picture's own file when it is on disk.
std::optional<AlternatesCard> alternates_card(const Project& project, std::string_view clip_id,
                                              const std::vector<library_tabs::generate::Generation>& generations,
                                              const std::optional<std::filesystem::path>& folder);

// The action's edit based on `revision`, or why there is none ("That take is on show already.").
Result<EditBatch, std::string> alternates_step(const Project& project, std::string_view clip_id,
                                               const AlternateAction& action, std::optional<std::int64_t> revision);

// The selected clip whose alternates the card shows: the focused one when it has alternates, else the only
// selected one that has.
std::optional<std::string> selected_proposal(const Project& project, const std::set<std::string>& selected,
                                             const std::optional<std::string>& focused);

}  // namespace corvelin::app::create
