/*
 * Renders a project as a plain-text read-out: a header and legend, then markers, look lines, one
 * block per track and a table of the media used. `Dump` does this in a single run that first fills
 * lookup tables and column widths and then appends to one output buffer. Writing the tracks also
 * collects the media ids met and the media without a transcript, so the media table and the
 * missing-transcript line can be produced only after the tracks. An optional time range decides
 * which clips, markers and words appear.
 */
#include "api/ops/readouts/timeline_dump.h"

#include <algorithm>
#include <deque>
#include <map>
#include <set>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "api/ops/readouts/clip_content.h"
#include "api/ops/readouts/readout_lines.h"
#include "api/ops/readouts/readout_order.h"
#include "api/ops/transcript/transcript_tools.h"
#include "core/json/enum_words.h"
#include "core/json/number_text.h"
#include "core/json/utf8.h"
#include "core/params/voice_chain_words.h"

namespace corvelin::timeline_dump {

namespace {

std::string duration(Time t) { return flicks_duration_text(t.flicks); }

std::string frame_rate_number(const FrameRate& rate) {
  // Dividing as doubles keeps the fraction, so 30000/1001 comes out near 29.97 and not 29.
  return whole_or_g_text(static_cast<double>(rate.numerator) / static_cast<double>(rate.denominator));
}

// The requested time window. Either end may be open; with both open `given()` is false and
// everything shows.
struct Range {
  std::optional<Time> from;
  std::optional<Time> to;

  bool given() const { return from || to; }
  bool shows(Time start, Time end) const { return shown(from, to, start, end); }
  bool shows(const Marker& m) const { return shown(from, to, m); }
};

struct ListedTrack {
  std::string label;
  const Track* track = nullptr;
  std::vector<const Clip*> clips;  // those that show, by start
};

// One transcript word as a clip plays it on the timeline.
struct SaidWord {
  std::string_view text;
  Time start;
  Time end;
};

// The track's first transition, in stored order, for each clip it enters or leaves.
struct TrackTransitions {
  std::unordered_map<std::string_view, const Transition*> entrances;  // no from-clip, by to-clip
  std::unordered_map<std::string_view, const Transition*> exits;      // by from-clip

  explicit TrackTransitions(const Track& track) {
    for (const Transition& t : track.transitions) {
      // A transition between two clips has both ids and is filed under the clip it leaves, so it
      // prints once, after that clip. One with neither id is left out. `emplace` keeps the
      // existing entry, which is why the first stored transition wins.
      if (t.fromClipID) {
        exits.emplace(*t.fromClipID, &t);
      } else if (t.toClipID) {
        entrances.emplace(*t.toClipID, &t);
      }
    }
  }
};

// `exit` chooses the wording: "in" for an entrance, "into" plus the next clip's id for a cut
// between clips, "out" when nothing follows. Direction and sound carry their own leading spaces,
// so a missing one leaves no stray gap.
std::string transition_line(const Transition& t, bool exit) {
  const std::string direction = t.direction ? fmt::format(" {}", word_of(*t.direction)) : std::string();
  const std::string sound = t.soundClipID ? "  sound " + *t.soundClipID : std::string();
  if (!exit)
    return fmt::format("    ~ {}{} {} in  {}{}", word_of(t.type), direction, duration(t.duration), t.id, sound);
  const std::string into = t.toClipID ? " into " + *t.toClipID : std::string(" out");
  return fmt::format("    ~ {}{} {}{}  {}{}", word_of(t.type), direction, duration(t.duration), into, t.id, sound);
}

std::string marker_line(const Marker& m) {
  std::string line = "  " + display_text(m.time);
  // A point marker prints one time; a marker with a length prints start-end.
  if (m.duration > Time{}) line += "-" + display_text(m.time + m.duration);
  line += fmt::format("  {}  \"{}\"", word_of(m.kind), m.name);
  if (m.note && !m.note->empty()) line += fmt::format(" ({})", *m.note);
  line += "  " + m.id;
  return line;
}

std::string media_line(const std::string& id, const MediaItem* item, std::size_t width) {
  if (!item) return fmt::format("  {}  (missing from the project)", id);
  // Known facts are gathered as parts and joined with two spaces, so an unknown one leaves no
  // blank column. The frame rate is part of the size text and is therefore shown only when both
  // width and height are known.
  std::vector<std::string> parts{"  " + pad(id, width), item->path, std::string(word_of(item->role))};
  if (item->duration) parts.push_back(display_text(*item->duration));
  if (item->width && item->height) {
    std::string size = fmt::format("{}x{}", *item->width, *item->height);
    if (const auto& rate = item->frameRate) {
      const double fps = static_cast<double>(rate->numerator) / static_cast<double>(rate->denominator);
      size += fmt::format(" {}fps", rounded_g_text(fps, 2));
    }
    parts.push_back(std::move(size));
  }
  if (item->takeID)
    parts.push_back(fmt::format("take {} +{}", *item->takeID, duration(item->takeOffset.value_or(Time{}))));
  return fmt::format("{}", fmt::join(parts, "  "));
}

// Whether a clip makes no sound, so its words are not gathered unless it is listed.
bool silent(const Clip& clip) { return !clip.enabled || (clip.audio && clip.audio->muted) || clip.freezeFrame; }

// The whole read-out's tables and its lines.
class Dump {
 public:
  // Keeps references to the project and the options, and the tables hold views and pointers into
  // the project, so both must outlive the `Dump`. `run` fills the members and moves the output
  // away, so one object serves one run.
  Dump(const Project& project, const DumpOptions& options)
      : project_(project), options_(options), range_{options.from, options.to} {}

  std::string run(bool with_revision, std::uint64_t revision) {
    // The order matters: `number_link_groups` reads the tracks that `list_tracks` stores, and
    // writing a clip line needs the media index, names, link numbers, sounds and final column
    // widths.
    index_media();
    list_tracks();
    number_link_groups();
    map_sounds();
    names_ = media_names(project_);
    // Without a transcript callback the set stays empty and no words are gathered or written for
    // any track.
    if (options_.transcript_of) {
      for (const Track* track : transcript_tools::speech_tracks(project_)) speech_tracks_.insert(track->id);
    }

    out_.reserve(4096 + 128 * clip_count_);
    line(header(project_, with_revision, revision));
    if (range_.given()) {
      line(fmt::format("Showing {} to {}: clips that overlap it, at their full length.",
                       display_text(range_.from.value_or(Time{})),
                       range_.to ? display_text(*range_.to) : std::string("the end")));
    }
    line(
        "Tracks top to bottom as the app shows them. cut tracks hold the take and ripple edits cut them together; "
        "follow tracks move with them; off tracks stay put.");
    line(
        "Clips: ID, start-end on the timeline, length, content [source in-out of the file], then settings that "
        "aren't the defaults.");
    // Kept as an offset, not a pointer, because later appends may reallocate the buffer. Text
    // before it isn't changed, so it still marks the end of the legend when the transcript line is
    // inserted.
    const std::size_t legend_end = out_.size();

    const bool any_marker =
        std::any_of(project_.markers.begin(), project_.markers.end(), [&](const Marker& m) { return range_.shows(m); });
    if (any_marker) {
      line("");
      line("Markers");
      for (const Marker& m : project_.markers) {
        if (range_.shows(m)) line(marker_line(m));
      }
    }
    for (const std::string& text :
         look_lines(project_, [&](Time start, Time end) { return range_.shows(start, end); })) {
      line(text);
    }
    for (const ListedTrack& listed : listed_) write_track(listed);
    write_media();
    // Known only once every block is written, so it goes in last, after the legend.
    if (!untranscribed_.empty()) {
      out_.insert(legend_end, fmt::format("No transcript yet for {}, so its clips show no words.\n",
                                          fmt::join(untranscribed_, ", ")));
    }
    // A member isn't moved implicitly on return, so without `std::move` the whole read-out would
    // be copied.
    return std::move(out_);
  }

 private:
  void line(std::string_view text) {
    out_ += text;
    out_ += '\n';
  }

  void index_media() {
    for (const MediaItem& item : project_.media) media_.emplace(item.id, &item);
  }
  const MediaItem* media_item(const Clip& clip) const {
    const MediaContent* media = clip.content.as_media();
    // Null stands for two cases, a clip that isn't media and a clip whose media id the project
    // lacks. A caller that must tell them apart has to look at the clip's content too, as
    // `write_words` does.
    if (!media) return nullptr;
    auto found = media_.find(media->mediaID);
    return found == media_.end() ? nullptr : found->second;
  }

  void list_tracks() {
    for (ShownTrack& shown : shown_tracks(project_)) {
      ListedTrack listed{std::move(shown.label), shown.track, {}};
      for (const Clip* clip : clips_by_start(*listed.track)) {
        // The range tests the clip's whole span but doesn't trim it. With a range of 4 s to 5 s, a
        // clip from 2 s to 6 s is listed with its own start and end.
        if (range_.shows(clip->start, end_of(*clip))) listed.clips.push_back(clip);
      }
      clip_count_ += listed.clips.size();
      for (const Clip* clip : listed.clips) {
        // The widths are the maximum over the listed clips of all tracks, so columns line up
        // across track blocks, and a long id outside the range doesn't widen them.
        id_width_ = std::max(id_width_, utf8::code_point_count(clip->id));
        length_width_ = std::max(length_width_, utf8::code_point_count(duration(clip->duration)));
      }
      listed_.push_back(std::move(listed));
    }
  }

  // Groups are numbered by their earliest listed clip; at equal starts the higher track comes first.
  void number_link_groups() {
    std::vector<std::pair<const Clip*, std::size_t>> placed;
    for (std::size_t position = 0; position < listed_.size(); ++position) {
      for (const Clip* clip : listed_[position].clips) placed.emplace_back(clip, position);
    }
    std::stable_sort(placed.begin(), placed.end(), [](const auto& a, const auto& b) {
      if (a.first->start != b.first->start) return a.first->start < b.first->start;
      return a.second < b.second;
    });
    for (const auto& [clip, position] : placed) {
      // The first listed clip of a group fixes its number, counted from 1 without gaps. If the
      // earliest clip at 2 s belongs to group g2 and the next at 5 s to g1, g2 becomes 1 and g1
      // becomes 2. A group with no listed clip gets no number.
      if (clip->linkGroup && !link_numbers_.contains(*clip->linkGroup)) {
        const int next = static_cast<int>(link_numbers_.size()) + 1;
        link_numbers_.emplace(*clip->linkGroup, next);
      }
    }
  }

  void map_sounds() {
    // The range isn't applied here, so a sound clip inside the range is still matched to its
    // transition when that transition's own clips are outside it.
    for (const Track* track : project_.video_and_audio_tracks()) {
      for (const Transition& t : track->transitions) {
        if (t.soundClipID) sound_of_.emplace(*t.soundClipID, t.id);
      }
    }
  }

  void write_track(const ListedTrack& listed) {
    const Track& track = *listed.track;
    std::vector<std::vector<std::string>> settings;
    settings.reserve(listed.clips.size());
    // `settings[k]` belongs to `listed.clips[k]`; the loop below relies on the two lists staying
    // parallel.
    for (const Clip* clip : listed.clips) settings.push_back(clip_settings(*clip, link_numbers_, names_, sound_of_));
    // These are named once on the track line. `write_clip_line` then leaves them off the clips
    // that have them and marks the clips that lack them.
    const std::vector<std::string> usual = usual_settings(settings, settings.size());

    std::vector<std::string_view> flags{word_of(track.rippleMode)};
    if (track.locked) flags.emplace_back("locked");
    if (track.hidden) flags.emplace_back("hidden");
    if (track.muted) flags.emplace_back("muted");
    if (track.solo) flags.emplace_back("solo");
    if (!track.targeted) flags.emplace_back("untargeted");
    std::string track_line = fmt::format("{} {}  {}  {}", listed.label, track.name, track.id, fmt::join(flags, " "));
    if (track.voiceChain) track_line += "  voice chain: " + voice_chain::describe(track.voiceChain);
    if (!usual.empty()) track_line += fmt::format("  (most clips: {})", fmt::join(usual, ", "));
    line("");
    line(track_line);

    if (listed.clips.empty()) {
      // With a range given, the track may still hold clips elsewhere, so it isn't called empty.
      line(range_.given() ? "  (nothing here in this range)" : "  (empty)");
      return;
    }
    const TrackTransitions transitions(track);
    const bool words = options_.transcript_of && speech_tracks_.contains(track.id);
    if (words) gather_words(listed);

    Time position{};
    bool first = true;
    for (std::size_t k = 0; k < listed.clips.size(); ++k) {
      const Clip& clip = *listed.clips[k];
      // `position` is the end of the clip before, or zero at the start. Clips at 0-4 s and 6-9 s
      // report a gap from 4 s to 6 s. With a range, the space before the first listed clip may
      // hold clips that were filtered out, so it isn't reported as a gap; without one, a late
      // first clip does show a gap from zero.
      if (track.rippleMode == RippleMode::cut && (!first || !range_.given()) && clip.start > position) {
        out_ += "    gap ";
        append_flicks_display_text(out_, position.flicks);
        out_ += '-';
        append_flicks_display_text(out_, clip.start.flicks);
        out_ += " (";
        append_flicks_duration_text(out_, (clip.start - position).flicks);
        out_ += ")\n";
      }
      // The entrance prints above the clip's line and the exit below it, so the block reads in
      // playing order.
      if (auto in = transitions.entrances.find(clip.id); in != transitions.entrances.end()) {
        line(transition_line(*in->second, false));
      }
      write_clip_line(clip, settings[k], usual);
      // `insert` reports true just the first time an id is met, which keeps `media_list_` free of
      // duplicates and in order of first use across tracks.
      if (const MediaContent* media = clip.content.as_media(); media && listed_media_.insert(media->mediaID).second) {
        media_list_.push_back(media->mediaID);
      }
      if (auto out = transitions.exits.find(clip.id); out != transitions.exits.end()) {
        line(transition_line(*out->second, true));
      }
      if (words) write_words(clip);
      position = end_of(clip);
      first = false;
    }
  }

  // The clip's line, written straight into the read-out: there is one for every listed clip.
  void write_clip_line(const Clip& clip, const std::vector<std::string>& settings,
                       const std::vector<std::string>& usual) {
    const MediaItem* item = media_item(clip);
    out_ += "  ";
    out_ += clip.id;
    // Ids are padded on the right and lengths, further down, on the left. The `std::min` keeps the
    // unsigned subtraction from wrapping should a text be wider than its column.
    out_.append(id_width_ - std::min(id_width_, utf8::code_point_count(clip.id)), ' ');
    out_ += "  ";
    append_flicks_display_text(out_, clip.start.flicks);
    out_ += '-';
    append_flicks_display_text(out_, end_of(clip).flicks);
    out_ += "  ";
    // One scratch string is reused because the text has to be measured before its padding is
    // written.
    length_.clear();
    append_flicks_duration_text(length_, clip.duration.flicks);
    out_.append(length_width_ - std::min(length_width_, length_.size()), ' ');  // the length text is ASCII
    out_ += length_;
    out_ += "  ";
    append_content(out_, clip, item, project_, names_);
    if (auto kit = kit_part(clip, options_.tokens)) {
      out_ += "  ";
      out_ += *kit;
    }
    const bool spotlight = clip.video && clip.video->spotlight;
    const bool dolly_zoom =
        clip.video && clip.video->cameraMove && clip.video->cameraMove->move == CameraMoveKind::dollyZoom;
    // The notes need a matte callback, an item found in the project and a callback answer of
    // false. Without the callback nothing is said about mattes. A clip with both effects gets both
    // notes.
    if ((spotlight || dolly_zoom) && options_.matte_ready && item && !options_.matte_ready(*item)) {
      if (spotlight) {
        out_ += "  spotlight drawn as a vignette: no matte on this take yet (it's made in the background; wait matte)";
      }
      if (dolly_zoom) {
        out_ += "  dolly zoom drawn as a push: no matte on this take (it's made in the background; wait matte)";
      }
    }
    // With no usual settings there is nothing to leave out or report as lacking, so the settings
    // are written directly, without a filtered copy.
    if (usual.empty()) {
      for (const std::string& setting : settings) {
        out_ += "  ";
        out_ += setting;
      }
      out_ += '\n';
      return;
    }
    // Only exact matches with a usual setting are dropped. One of the same kind with another value
    // stays, and so shows how this clip differs.
    for (const std::string& setting : without_settings(settings, usual, {})) {
      out_ += "  ";
      out_ += setting;
    }
    // The usual settings this clip lacks entirely: neither the item nor another of its kind.
    bool first_lacking = true;
    for (const std::string& u : usual) {
      // If "opacity 0.5" is usual, a clip with "opacity 0.8" prints its own value and gets no
      // "not:", while a clip with no opacity line prints "not: opacity 0.5".
      const bool lacks = std::none_of(settings.begin(), settings.end(), [&](const std::string& s) {
        return s == u || setting_kind(s) == setting_kind(u);
      });
      if (!lacks) continue;
      out_ += first_lacking ? "  not: " : ", ";
      out_ += u;
      first_lacking = false;
    }
    out_ += '\n';
  }

  // The track's words, placed per media item through the track's clips of that item.
  void gather_words(const ListedTrack& listed) {
    // The words and transcribed ids belong to one track and start afresh here, before any of its
    // clips is written.
    said_.clear();
    transcribed_.clear();
    // Membership is tested by address, which works because the listed pointers refer to the same
    // elements of the track's clip list that the loop below visits.
    const std::set<const Clip*> listed_clips(listed.clips.begin(), listed.clips.end());
    std::map<std::string_view, std::vector<const Clip*>> by_media;
    // This walks the whole track, not just the listed clips, so audible clips outside the range
    // also take part in placing the words.
    for (const Clip& clip : listed.track->clips) {
      const MediaContent* media = clip.content.as_media();
      if (!media || (silent(clip) && !listed_clips.contains(&clip))) continue;
      by_media[media->mediaID].push_back(&clip);
    }
    for (const auto& [media_id, clips] : by_media) {
      auto found = media_.find(media_id);
      // Media that is missing or has no audio is skipped before the callback is asked. When the
      // callback has no transcript, the id stays out of `transcribed_`, and `write_words` takes
      // that as "no transcript yet".
      if (found == media_.end() || !found->second->hasAudio) continue;
      std::optional<Transcript> transcript = options_.transcript_of(*found->second);
      if (!transcript) continue;
      transcribed_.insert(media_id);
      // The transcript is stored before its words are placed because `SaidWord::text` views the
      // stored copy; the local one ends with this pass of the loop.
      const Transcript& kept = transcripts_.emplace_back(std::move(*transcript));
      for (PlacedWord& placed : transcript_tools::placements(kept, clips)) {
        said_[std::move(placed.clip)].push_back(SaidWord{kept.words[placed.word].text, placed.start, placed.end});
      }
    }
  }

  void write_words(const Clip& clip) {
    const MediaContent* media = clip.content.as_media();
    const MediaItem* item = media_item(clip);
    // Clips that can't have words print nothing, unlike "(no words)" below, which is for
    // transcribed media with no word to show.
    if (!media || !item || !item->hasAudio) return;
    if (!transcribed_.contains(media->mediaID)) {
      // Several clips and tracks can share an item, so the search keeps each id once in the line
      // that `run` inserts after the legend.
      if (std::find(untranscribed_.begin(), untranscribed_.end(), media->mediaID) == untranscribed_.end()) {
        untranscribed_.push_back(media->mediaID);
      }
      return;
    }
    std::string text;
    auto placed = said_.find(clip.id);
    if (placed != said_.end()) {
      const std::vector<SaidWord>& all = placed->second;
      // `first` equal to `all.size()` means no shown word has been found yet.
      std::size_t first = all.size(), last = 0;
      for (std::size_t i = 0; i < all.size(); ++i) {
        if (!range_.shows(all[i].start, all[i].end)) continue;
        if (first == all.size()) first = i;
        last = i;
        if (!text.empty()) text += ' ';
        text += all[i].text;
      }
      if (!text.empty()) {
        // The dots mark words of this clip that the range hides. If words 3 to 6 of ten show,
        // counted from 0, `first` is 3 and `last + 1` is 7, so both ends get dots. With all ten
        // shown, neither does.
        text = fmt::format("\"{}{}{}\"", first > 0 ? "..." : "", text, last + 1 < all.size() ? "..." : "");
      }
    }
    if (text.empty()) text = "(no words)";
    for (const std::string& wrapped : wrap(text, options_.width, "      ")) line(wrapped);
  }

  void write_media() {
    if (media_list_.empty()) return;
    line("");
    line("Media");
    std::size_t width = 0;
    for (const std::string& id : media_list_) width = std::max(width, utf8::code_point_count(id));
    // An id the project lacks is still listed, with a null item, so that a clip's missing media is
    // visible in the table.
    for (const std::string& id : media_list_) {
      auto found = media_.find(id);
      line(media_line(id, found == media_.end() ? nullptr : found->second, width));
    }
  }

  const Project& project_;
  const DumpOptions& options_;
  Range range_;
  std::unordered_map<std::string_view, const MediaItem*> media_;  // the first item of each id
  std::vector<ListedTrack> listed_;
  std::size_t clip_count_ = 0;  // listed
  std::size_t id_width_ = 0;
  std::size_t length_width_ = 0;
  std::map<std::string, int> link_numbers_;
  std::map<std::string, std::string> sound_of_;
  MediaNames names_;
  std::set<std::string> speech_tracks_;

  // Of the track being written.
  std::map<std::string, std::vector<SaidWord>, std::less<>> said_;  // by clip id
  std::set<std::string_view> transcribed_;
  // Not cleared between tracks. Appending to a deque leaves references to its existing elements
  // valid, which a vector would not guarantee.
  std::deque<Transcript> transcripts_;  // the words said point into these, so they never move

  std::vector<std::string> untranscribed_;  // media ids in order of discovery
  std::unordered_set<std::string_view> listed_media_;
  std::vector<std::string> media_list_;  // in order of first use
  std::string length_;                   // scratch for a clip's length text
  std::string out_;
};

}  // namespace

std::string render(const Project& project, bool with_revision, std::uint64_t revision, const DumpOptions& options) {
  return Dump(project, options).run(with_revision, revision);
}

// The length is that of the whole project, even when the read-out shows a range.
std::string header(const Project& project, bool with_revision, std::uint64_t revision) {
  std::string line =
      fmt::format("{}: {} long, {}x{} at {} fps", project.name, display_text(project.duration()),
                  project.settings.width, project.settings.height, frame_rate_number(project.settings.frameRate));
  if (with_revision) line += fmt::format(", revision {}", revision);
  return line;
}

// Fills lines greedily, counting characters with the indent included in `width`. With width 12 and
// an indent of 2, "one two three" puts "one two" on the first line (2 + 3 + 1 + 3 = 9) and moves
// "three" to the next, as 2 + 7 + 1 + 5 = 15 is too wide. Text without words gives no lines.
std::vector<std::string> wrap(std::string_view text, std::size_t width, std::string_view indent) {
  const std::size_t indent_count = utf8::code_point_count(indent);
  std::vector<std::string> lines;
  std::string current;
  std::size_t current_count = 0;
  std::size_t at = 0;
  while (at <= text.size()) {
    const std::size_t space = std::min(text.find(' ', at), text.size());
    const std::string_view word = text.substr(at, space - at);
    at = space + 1;
    // Repeated, leading and trailing spaces produce empty words, which are skipped, so words end
    // up joined by single spaces.
    if (word.empty()) continue;
    const std::size_t count = utf8::code_point_count(word);
    // The check for an empty line lets a word wider than the limit stand alone, unbroken, without
    // an empty line being pushed before it.
    if (!current.empty() && indent_count + current_count + 1 + count > width) {
      lines.push_back(std::string(indent) + current);
      current.clear();
      current_count = 0;
    }
    if (!current.empty()) {
      current += ' ';
      ++current_count;
    }
    current += word;
    current_count += count;
  }
  if (!current.empty()) lines.push_back(std::string(indent) + current);
  return lines;
}

}  // namespace corvelin::timeline_dump
