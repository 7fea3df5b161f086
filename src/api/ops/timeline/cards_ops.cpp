/*
 * Works out the section cards for a request and either previews or commits the edit that adds
 * them. One project snapshot feeds the placements, cuts, sounds and card list, and its revision
 * goes to apply as the expected one, which ties the batch to the state it was computed from. The
 * command list grows in a fixed order, sound media first and the card command last, and goes both
 * to apply and into the reply. Trouble with placements or apply ends the call with an error, while
 * missing sounds only change the reply's text.
 */
#include "api/ops/timeline/cards_ops.h"

#include <array>
#include <utility>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "api/codecs/time_text.h"
#include "api/ops/timeline/section_card_sounds.h"
#include "api/ops/timeline/section_cuts.h"
#include "api/seams/asset_library.h"
#include "api/service/call_context.h"
#include "api/service/engine_service.h"
#include "api/service/operation_catalogue.h"
#include "core/commands/edit_command.h"
#include "core/coordinator/project_coordinator.h"
#include "core/editing/edit_error.h"
#include "core/files/project_folder.h"
#include "core/graphics/section_card_placement.h"
#include "core/json/containers.h"
#include "core/json/obj.h"
#include "core/json/obj_out.h"
#include "core/kit/kit.h"
#include "core/kit/kit_tokens.h"
#include "core/model/project.h"
#include "core/section_card/section_card_props.h"
#include "core/text/unicode_text.h"

namespace corvelin {

template <>
struct JsonCodec<PlannedCard> {
  static Json write(const PlannedCard& c) {
    ObjOut out;
    out.put("number", c.number).put("title", c.title);
    if (!c.subtitle.empty()) out.put("subtitle", c.subtitle);
    out.put("markerID", c.markerID)
        .put("at", c.at)
        .put("start", c.start)
        .put("end", c.end)
        .put_opt("existingClipID", c.existingClipID)
        .put_opt("cut", c.cut);
    return Json::from(std::move(out));
  }
};

// TRY returns at the first field that fails, so a request with several bad fields reports just the
// earliest in this order. Absent optional fields stay empty and are passed on that way. An empty
// object therefore asks for a plan with no insert and with sounds wanted.
Result<CardsRequest, DecodeError> JsonCodec<CardsRequest>::read(const Json& j) {
  const Obj o = TRY(Obj::of(j));
  CardsRequest request;
  request.markers = TRY(o.opt<std::vector<std::string>>("markers"));
  request.duration = TRY(time_text::decode_time(o, "duration"));
  request.kicker = TRY(o.opt<std::string>("kicker"));
  request.track = TRY(o.opt<std::string>("track"));
  request.insert = TRY(o.get_or<bool>("insert", false));
  request.sounds = TRY(o.get_or<bool>("sounds", true));
  request.apply = TRY(o.get_or<bool>("apply", false));
  request.label = TRY(o.opt<std::string>("label"));
  request.author = TRY(o.opt<std::string>("author"));
  request.expectedRevision = TRY(o.opt<std::int64_t>("expectedRevision"));
  return request;
}

Json JsonCodec<CardsResult>::write(const CardsResult& r) {
  return Json::from(ObjOut()
                        .put("revision", r.revision)
                        .put("cards", r.cards)
                        .put("sounds", r.sounds)
                        .put("commands", r.commands)
                        .put_opt("applied", r.applied)
                        .put("warnings", r.warnings)
                        .put_opt("kit", r.kit));
}

namespace cards_ops {
namespace {

// What a new card takes from the kit: the card property, whether the token is a font, the token.
struct CardKitRow {
  std::string_view property;
  bool font;
  std::string_view token;
};
constexpr std::array<CardKitRow, 5> kCardKit{{
    {"accent", false, "brand.accent"},
    {"band2", false, "brand.accentBright"},
    {"band3", false, "brand.accentDeep"},
    {"background", false, "brand.background"},
    {"font", true, "type.heading"},
}};

// Text for the reply only; it changes no command. A project without a kit gives nothing. A token
// that doesn't resolve keeps its entry, as in "accent {brand.accent} the card's own", so the
// sentence names all the table's rows, in table order.
std::optional<std::string> kit_sentence(const Project& project, const project_folder::ProjectFolder& folder) {
  const std::optional<KitRef> kit = KitRef::of(project.metadata);
  if (!kit) return std::nullopt;
  const Tokens tokens = Tokens::for_project(project.metadata, folder.folder());
  std::vector<std::string> entries;
  for (const CardKitRow& row : kCardKit) {
    const std::optional<ParamValue> value = tokens.resolve(row.token, row.font);
    entries.push_back(fmt::format("{} {} {}", row.property, reference(row.token),
                                  value ? Tokens::shown(*value) : std::string("the card's own")));
  }
  return fmt::format("New cards follow the kit {}: {}. A card already there keeps its own.", kit->title(),
                     fmt::join(entries, ", "));
}

// Starts from the marker's text, then lets a card already on the timeline override it, so the plan
// shows what that card says even where its marker says something else.
PlannedCard planned_card(const SectionCardPlacement& placement, const Project& project, bool insert) {
  PlannedCard card;
  card.number = placement.number;
  card.title = placement.marker.name;
  if (placement.marker.note) card.subtitle = std::string(trim_whitespace_and_newlines(*placement.marker.note));
  card.markerID = placement.marker.id;
  card.at = placement.marker.time;
  card.start = placement.start;
  card.end = placement.start + placement.duration;
  card.existingClipID = placement.existing_clip_id;
  if (placement.existing_clip_id) {
    const Clip* clip = project.clip(*placement.existing_clip_id);
    if (const std::optional<SectionCardProps> props = clip ? section_card::props(*clip) : std::nullopt) {
      // The two fields differ: an empty title leaves the marker's name, but an empty subtitle
      // replaces the note, so a card without a subtitle is reported without one.
      if (!props->title.empty()) card.title = props->title;
      card.subtitle = props->subtitle;
    }
  } else if (insert) {
    card.cut = placement.cut;
  }
  return card;
}

}  // namespace

Result<CardsResult, ServiceError> cards(EngineService& service, const CardsRequest& request,
                                        const CallContext& caller) {
  // project refers into what snapshot holds, so snapshot has to outlive the last use,
  // kit_sentence, which comes after apply.
  const ProjectSnapshot snapshot = service.coordinator()->snapshot();
  const Project& project = *snapshot.project;
  TRY(apply_ops::check_expected(service, request.expectedRevision, snapshot.revision));

  // Called first without cuts, because the cut planner takes placements as its input, and then
  // again with the cuts it planned.
  const auto place = [&](const std::optional<std::map<std::string, Time>>& cuts)
      -> Result<std::vector<SectionCardPlacement>, ServiceError> {
    auto placed = section_card::placements(project, request.markers, request.duration, request.kicker, cuts);
    if (!placed) return unexpected(ServiceError::from(std::move(placed.error())));
    return std::move(*placed);
  };
  std::vector<SectionCardPlacement> placements = TRY(place(std::nullopt));

  CardsResult result;
  // The revision the cards were computed from. A request that applies still answers with this
  // number, not the one its edit produces.
  result.revision = snapshot.revision;
  SectionCuts cuts;
  if (request.insert) {
    cuts = section_cuts::plan(service, placements, project);
    // With no cuts planned the first placements stand. Otherwise the map used here is the one the
    // command gets below, so the reported cards and the edit rest on the same cuts.
    if (!cuts.cuts.empty()) placements = TRY(place(cuts.cuts));
    result.warnings = cuts.notes;
  }

  // The sounds: only new cards get any, and a sound that can't be had leaves the cards silent, never unmade.
  std::optional<SectionCardSound> sound_in;
  std::optional<SectionCardSound> sound_out;
  const bool any_new = std::any_of(placements.begin(), placements.end(),
                                   [](const SectionCardPlacement& p) { return !p.existing_clip_id; });
  // The order of these branches keeps the library from being asked for unless a card is new and
  // sounds are wanted.
  if (!any_new) {
    result.sounds = request.sounds ? "the cards there keep their sounds" : "no sounds (asked for none)";
  } else if (!request.sounds) {
    result.sounds = "no sounds (asked for none)";
  } else if (const std::shared_ptr<seams::AssetLibrary> library = service.card_sound_library(); !library) {
    result.sounds = "silent: the asset library couldn't be opened";
  } else if (request.apply) {
    // Only a request that applies reaches use_, which needs the open project as its target. A plan
    // just asks whether the sounds are available, so its command list holds no addMedia.
    const std::filesystem::path file = service.session()->file_url();
    const AssetTarget target{service.session()->folder(), project.id, project_folder::path_string(file)};
    auto resolved = section_card_sounds::use_(*library, target);
    if (!resolved) {
      result.sounds = fmt::format("silent: {}", resolved.error().message);
    } else {
      // The media commands open the list because the card command refers to their media IDs. There
      // may be none, as when the project already holds both files.
      PreparedCardSounds prepared = section_card_sounds::prepared(*resolved, project);
      result.commands = std::move(prepared.addMedia);
      sound_in = std::move(prepared.soundIn);
      sound_out = std::move(prepared.soundOut);
      result.sounds = "a whoosh on each sweep, the built-in ones, on SFX";
    }
  } else {
    result.sounds = section_card_sounds::available(*library)
                        ? "a whoosh on each sweep, the built-in ones, on SFX (copied into the project when applied)"
                        : "silent: the engine's built-in sounds aren't beside this build";
  }

  // Carries the request's own fields, not the placements worked out above. Mode, sounds and cuts
  // are set only when there are any, so a plain plan is sent as {"addSectionCards":{}}.
  AddSectionCardsArgs command;
  command.markerIDs = request.markers;
  command.trackID = request.track;
  command.duration = request.duration;
  command.kicker = request.kicker;
  if (request.insert) command.mode = InsertMode::insert;
  command.soundIn = std::move(sound_in);
  command.soundOut = std::move(sound_out);
  if (!cuts.cuts.empty()) command.cuts = cuts.cuts;
  result.commands.emplace_back(std::move(command));

  for (const SectionCardPlacement& placement : placements)
    result.cards.push_back(planned_card(placement, project, request.insert));

  const std::size_t count = result.cards.size();
  ApplyRequest batch;
  batch.commands = result.commands;
  batch.label = request.label.value_or(fmt::format("Add {} section card{}", count, count == 1 ? "" : "s"));
  batch.author = request.author;
  batch.expectedRevision = snapshot.revision;
  batch.dryRun = !request.apply;
  ApplyResult applied = TRY(apply_ops::apply(service, batch, caller.author));
  // Copied before applied is moved from on the next line. A dry run's warnings are kept too, after
  // the cut planner's notes.
  result.warnings.insert(result.warnings.end(), applied.warnings.begin(), applied.warnings.end());
  if (request.apply) result.applied = std::move(applied);
  result.kit = kit_sentence(project, service.session()->folder());
  return result;
}

}  // namespace cards_ops

namespace {

// Built during static initialization, so linking this object in is what registers the operation.
// The typed wrapper gives the lambda a CardsRequest that is already decoded.
const operation_catalogue::Registrar cards_operation(
    ServiceOperation::cards,
    operation_catalogue::typed<CardsRequest>([](EngineService& service, const CardsRequest& request,
                                                const CallContext& caller) {
      return cards_ops::cards(service, request, caller);
    }));

}  // namespace
}  // namespace corvelin
