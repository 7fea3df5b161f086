/*
 * Gathers the facts of a media file through one of two readers and returns them in the same form.
 * read_asset tries the QuickTime parser first and opens the file with libav only when the parser
 * says it is not QuickTime. Each reader has its own facts_of, which walks the tracks, describes
 * the first sound track, adds an entry per video track and then reads the tags. The small helpers
 * bring both sources to the same codes, names and dates.
 */
#include "media/io/probe/file_facts.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#include <fmt/format.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/display.h>
}

#include "core/json/number_text.h"
#include "media/io/facts/error_text.h"
#include "media/io/facts/four_character_code.h"
#include "media/io/libav/format_context.h"
#include "media/io/libav/time_base.h"
#include "media/io/sound/container_key.h"
#include "media/io/sound/pcm_container.h"

namespace corvelin::av::platform {
namespace {

using quicktime::fourcc;

// The libav path hands data() of these views to a C function, so they must stay views of whole
// string literals, which end in a zero byte.
constexpr std::string_view kMakeKey = "com.apple.quicktime.make";
constexpr std::string_view kModelKey = "com.apple.quicktime.model";
constexpr std::string_view kCreationKey = "com.apple.quicktime.creationdate";
constexpr std::string_view kContentIdentifierKey = "com.apple.quicktime.content.identifier";
constexpr std::string_view kCameraDelayKey = "scrivala.camera-delay";
// The classic user-data atoms of the same facts (the type bytes read as ISO 8859-1).
constexpr std::string_view kUserDataMake = "\u00a9mak";
constexpr std::string_view kUserDataModel = "\u00a9mod";
constexpr std::string_view kUserDataDay = "\u00a9day";

// Seconds from 1904-01-01, where movie headers count from, to 2001-01-01.
constexpr double kMovieEpochToDate = 3'061'152'000.0;

// The first entry with the key wins. The pointer leads into the movie's metadata and is valid only
// as long as that is unchanged.
const quicktime::MetadataItem* item_of(const quicktime::Movie& movie, std::string_view key) {
  const auto found = std::find_if(movie.metadata.begin(), movie.metadata.end(),
                                  [&](const quicktime::MetadataItem& m) { return m.key == key; });
  return found == movie.metadata.end() ? nullptr : &*found;
}

std::optional<std::string> text_of(const quicktime::Movie& movie, std::string_view key,
                                   std::string_view user_data_key = {}) {
  const quicktime::MetadataItem* item = item_of(movie, key);
  // The older key is tried only when the first one is missing. An entry that exists but holds no
  // text gives none.
  if (!item && !user_data_key.empty()) item = item_of(movie, user_data_key);
  return item ? item->value.string_value() : std::nullopt;
}

// ISO 8601 as cameras write it: "2023-05-01T12:34:56+0200" (the zone's colon is often left out).
std::optional<Date> date_of_text(std::string_view text) {
  // Nineteen characters of date and time plus a five-character zone make 24. The sign is tested as
  // well because "2023-05-01T12:34:56.000Z" is also 24 long and needs no colon.
  if (text.size() == 24 && (text[19] == '+' || text[19] == '-')) {
    std::string with_colon;
    with_colon.reserve(25);
    // The first 22 characters end after the zone's hours, so "+0200" becomes "+02:00".
    with_colon.append(text.substr(0, 22)).push_back(':');
    with_colon.append(text.substr(22));
    return Date::parse_iso8601(with_colon);
  }
  return Date::parse_iso8601(text);
}

// Codes here have their first letter in the highest byte, libav tags in the lowest: 'mp4a' is
// 0x6D703461 here and 0x6134706D there. The swap is its own inverse and serves both directions.
std::uint32_t byte_swapped(std::uint32_t code) {
  return (code >> 24) | ((code >> 8) & 0xff00) | ((code << 8) & 0xff0000) | (code << 24);
}

// Takes the transfer code both of a movie's colr box and of libav's color_trc, which share this
// numbering. A code without a name here gives none.
std::optional<std::string> transfer_function_text(std::uint16_t code) {
  switch (code) {
    case 1: return "ITU_R_709_2";
    case 7: return "SMPTE_240M_1995";
    case 8: return "Linear";
    case 13: return "IEC_sRGB";
    case 14:
    case 15: return "ITU_R_2020";
    case 16: return "SMPTE_ST_2084_PQ";
    case 17: return "SMPTE_ST_428_1";
    case 18: return "ITU_R_2100_HLG";
    default: return std::nullopt;
  }
}

// The size of a visual sample entry before its boxes.
constexpr std::size_t kVisualEntryFixed = 78;

}  // namespace

FormatFacts format_facts(const quicktime::SampleDescription& description) {
  FormatFacts facts;
  facts.codec = description.format;
  const quicktime::Bytes body = description.body;
  // The depth occupies bytes 74 and 75, so a shorter entry yields only its codec.
  if (body.size() < 76) return facts;
  facts.depth = quicktime::be16(body, 74);
  if (body.size() <= kVisualEntryFixed) return facts;
  const auto boxes = quicktime::atoms(body.subspan(kVisualEntryFixed));
  // Four bytes of kind and three two-byte codes make the 10 bytes required; the transfer code is
  // the second of the three, at 6.
  if (const quicktime::Atom* colr = quicktime::first_atom(boxes, "colr"); colr && colr->body.size() >= 10) {
    const std::uint32_t kind = quicktime::be32(colr->body, 0);
    if (kind == fourcc("nclx") || kind == fourcc("nclc")) {
      facts.transfer_function = transfer_function_text(quicktime::be16(colr->body, 6));
      // Only nclx carries the range, in the top bit of byte 10. For nclc, or an nclx cut short,
      // full_range stays unset, which is different from false.
      if (kind == fourcc("nclx") && colr->body.size() >= 11) facts.full_range = (colr->body[10] & 0x80) != 0;
    }
  }
  return facts;
}

bool has_decoder(std::uint32_t codec) {
  // The null pointer ends the list of tag tables that libav walks.
  const AVCodecTag* const tags[] = {avformat_get_mov_video_tags(), nullptr};
  const AVCodecID id = av_codec_get_id(tags, byte_swapped(codec));
  return id != AV_CODEC_ID_NONE && avcodec_find_decoder(id) != nullptr;
}

// Times are in the track's media timescale, and edits are not applied. Samples are stored in
// decoding order: times 0, 10, 20 with offsets 10, 20, 0 give 10, 30, 20, which sorting turns into
// 10, 20, 30. The table must have an offset for each time.
std::optional<std::vector<std::int64_t>> presentation_times(const quicktime::Track& track) {
  const quicktime::SampleTable& table = track.samples;
  if (table.times.empty()) return std::nullopt;
  std::vector<std::int64_t> times(table.times.size());
  // Adding as unsigned makes extreme values wrap around, where a signed overflow would be
  // undefined.
  for (std::size_t i = 0; i < times.size(); ++i)
    times[i] = static_cast<std::int64_t>(static_cast<std::uint64_t>(table.times[i]) +
                                         static_cast<std::uint64_t>(table.composition_offsets[i]));
  std::sort(times.begin(), times.end());
  return times;
}

TimeRange presentation_range(const quicktime::Track& track, std::uint32_t movie_timescale,
                             const std::optional<quicktime::Gapless>& gapless) {
  const TimeRange whole = track.time_range_in(movie_timescale, gapless);
  std::uint64_t empty = 0;
  // Only the empty edits before the first real one delay the track; a gap further on does not move
  // its start.
  for (const quicktime::Edit& edit : track.edits) {
    if (edit.media_time != -1) break;
    empty += edit.duration;
  }
  // The sum and the timescale are unsigned, so both are capped before they become signed. At a
  // timescale of 600, empty edits of 300 units give a lead of half a second.
  const Time lead = libav::flicks_of(static_cast<std::int64_t>(std::min<std::uint64_t>(empty, INT64_MAX)), 1,
                                     static_cast<int>(std::min<std::uint32_t>(movie_timescale, INT32_MAX)));
  // The lead is taken out of the length: a whole of 5.5 seconds with a lead of 0.5 becomes 5
  // seconds starting at 0.5. The floor at zero prevents a negative length.
  return {lead, std::max(whole.duration - lead, Time{})};
}

AssetFacts facts_of(const quicktime::Movie& movie) {
  AssetFacts facts;
  // A timescale of 0 cannot be divided by, so the duration then keeps its default.
  if (movie.timescale != 0) facts.duration_seconds = static_cast<double>(movie.duration) / movie.timescale;
  const std::optional<quicktime::Gapless> gapless = movie.gapless();
  for (std::size_t index = 0; index < movie.tracks.size(); ++index) {
    const quicktime::Track& track = movie.tracks[index];
    if (track.handler == fourcc("soun")) {
      // The count goes up for each sound track, but only the first one fills the audio facts.
      if (facts.audio_tracks++ == 0) {
        if (!track.descriptions.empty()) {
          if (const auto format = track.descriptions.front().audio_format()) facts.audio_channels = format->channels;
        }
        facts.audio_range = presentation_range(track, movie.timescale, gapless);
        facts.audio_format = quicktime::audio_format_key(track.descriptions);
      }
    } else if (track.handler == fourcc("tmcd")) {
      facts.has_timecode = true;
    } else if (track.handler == fourcc("vide")) {
      VideoTrackFacts video;
      video.width = track.width;
      video.height = track.height;
      video.transform = track.transform;
      // Samples times timescale over duration: 300 samples at 30,000 units a second lasting
      // 300,300 units give about 29.97. Without a duration or timescale the rate keeps its
      // default.
      if (track.media_duration != 0 && track.media_timescale != 0)
        video.nominal_frame_rate =
            static_cast<float>(static_cast<double>(track.samples.times.size()) * track.media_timescale /
                               static_cast<double>(track.media_duration));
      for (const auto& description : track.descriptions) video.descriptions.push_back(format_facts(description));
      video.natural_time_scale = static_cast<std::int32_t>(std::min<std::uint32_t>(track.media_timescale, INT32_MAX));
      video.presentation_times = presentation_times(track);
      video.time_range = presentation_range(track, movie.timescale, gapless);
      // The index counts all tracks, sound and timecode included, not just the video ones.
      video.stream_index = static_cast<int>(index);
      // The test for emptiness is needed because all_of is true for an empty list. One description
      // without a decoder makes the whole track undecodable.
      video.decodable = !track.descriptions.empty() &&
                        std::all_of(track.descriptions.begin(), track.descriptions.end(),
                                    [](const quicktime::SampleDescription& d) { return has_decoder(d.format); });
      facts.video.push_back(std::move(video));
    }
  }
  facts.make = text_of(movie, kMakeKey, kUserDataMake);
  facts.model = text_of(movie, kModelKey, kUserDataModel);
  facts.content_identifier = text_of(movie, kContentIdentifierKey);
  if (const quicktime::MetadataItem* delay = item_of(movie, kCameraDelayKey))
    facts.camera_delay = delay->value.string_value();
  if (const auto day = text_of(movie, kCreationKey, kUserDataDay)) facts.created = date_of_text(*day);
  // The header's time serves when there is no date text or it could not be parsed. A value of
  // 3,061,152,060 becomes 60 seconds after the start of 2001.
  if (!facts.created && movie.creation_time != 0)
    facts.created = Date{static_cast<double>(movie.creation_time) - kMovieEpochToDate};
  return facts;
}

namespace {

// Copies the text, since the entry belongs to the open file's dictionary. With flags of 0 libav
// matches the whole key without regard to letter case.
std::optional<std::string> tag_of(const AVDictionary* metadata, const char* key) {
  const AVDictionaryEntry* entry = av_dict_get(metadata, key, nullptr, 0);
  return entry && entry->value ? std::optional<std::string>(entry->value) : std::nullopt;
}

// JPEG is libav's name for full range and MPEG for limited; an unspecified range stays unset.
std::optional<bool> full_range_of(AVColorRange range) {
  if (range == AVCOL_RANGE_JPEG) return true;
  if (range == AVCOL_RANGE_MPEG) return false;
  return std::nullopt;
}

// A sound stream's format in the form of a movie's sound format key, from what libav read of it.
std::string audio_format_key(const AVCodecParameters& codec) {
  const AVCodecTag* const tags[] = {avformat_get_mov_audio_tags(), nullptr};
  const std::uint32_t tag = av_codec_get_tag(tags, codec.codec_id);
  return fmt::format("{} {} Hz {} ch {} bit flags 0 frames {}",
                     tag == 0                              ? std::string("????")
                     : byte_swapped(tag) == fourcc("mp4a") ? std::string("aac ")
                                                           : media_probe::four_character_code(byte_swapped(tag)),
                     message_number_text(codec.sample_rate), codec.ch_layout.nb_channels, codec.bits_per_coded_sample,
                     codec.frame_size);
}

AssetFacts facts_of(const AVFormatContext& context) {
  AssetFacts facts;
  // libav counts the duration in millionths of a second, so 5,500,000 becomes 5.5. An unknown or
  // zero duration leaves the default.
  if (context.duration != AV_NOPTS_VALUE && context.duration > 0)
    facts.duration_seconds = static_cast<double>(context.duration) / AV_TIME_BASE;
  for (unsigned i = 0; i < context.nb_streams; ++i) {
    const AVStream& stream = *context.streams[i];
    const AVCodecParameters& codec = *stream.codecpar;
    if (codec.codec_type == AVMEDIA_TYPE_AUDIO) {
      if (facts.audio_tracks++ == 0) {
        facts.audio_channels = static_cast<std::uint32_t>(codec.ch_layout.nb_channels);
        facts.audio_range = libav::stream_time_range(context, stream);
        facts.audio_format = audio_format_key(codec);
      }
    } else if (codec.codec_type == AVMEDIA_TYPE_DATA && codec.codec_tag == MKTAG('t', 'm', 'c', 'd')) {
      // libav keeps the codec tag in the byte order MKTAG produces, so this comparison needs no
      // swap.
      facts.has_timecode = true;
    } else if (codec.codec_type == AVMEDIA_TYPE_VIDEO && !(stream.disposition & AV_DISPOSITION_ATTACHED_PIC)) {
      // Cover art is a video stream to libav. Leaving it out keeps a song with a picture from
      // counting as a video, which also matters to the check for sound files in read_asset.
      VideoTrackFacts video;
      video.width = codec.width;
      video.height = codec.height;
      if (const auto* matrix = reinterpret_cast<const std::int32_t*>(
              av_stream_get_side_data(&stream, AV_PKT_DATA_DISPLAYMATRIX, nullptr))) {
        // libav's matrix turns the other way round from a track header's.
        const double degrees = -av_display_rotation_get(matrix);
        // libav returns NaN for a matrix it can read no angle from, and the transform then keeps
        // its default.
        if (std::isfinite(degrees)) {
          const double radians = degrees * M_PI / 180;
          // Rounding makes quarter turns exact: at 90 degrees the cosine is a tiny fraction that
          // becomes 0, the sine is 1, and the transform is {0, 1, -1, 0, 0, 0}.
          const double c = std::round(std::cos(radians)), s = std::round(std::sin(radians));
          video.transform = {c, s, -s, c, 0, 0};
        }
      }
      if (stream.avg_frame_rate.den != 0) video.nominal_frame_rate = static_cast<float>(av_q2d(stream.avg_frame_rate));
      FormatFacts description;
      description.codec = byte_swapped(codec.codec_tag);
      if (codec.color_trc != AVCOL_TRC_UNSPECIFIED)
        description.transfer_function = transfer_function_text(static_cast<std::uint16_t>(codec.color_trc));
      description.full_range = full_range_of(codec.color_range);
      video.descriptions.push_back(description);
      // A time base of 1/90000 gives 90,000. One whose numerator is not 1 has no whole scale of
      // this kind and gives 0.
      video.natural_time_scale = stream.time_base.num == 1 ? stream.time_base.den : 0;
      video.time_range = libav::stream_time_range(context, stream);
      video.stream_index = static_cast<int>(i);
      video.decodable = avcodec_find_decoder(codec.codec_id) != nullptr;
      facts.video.push_back(std::move(video));
    }
  }
  // The plain tag comes first and the QuickTime key is only the fallback.
  facts.make = tag_of(context.metadata, "make");
  if (!facts.make) facts.make = tag_of(context.metadata, kMakeKey.data());
  facts.model = tag_of(context.metadata, "model");
  if (!facts.model) facts.model = tag_of(context.metadata, kModelKey.data());
  facts.content_identifier = tag_of(context.metadata, kContentIdentifierKey.data());
  if (const auto delay = tag_of(context.metadata, kCameraDelayKey.data())) facts.camera_delay = delay;
  if (const auto created = tag_of(context.metadata, "creation_time")) {
    // libav writes "2023-05-01T12:34:56.000000Z".
    std::string text = *created;
    // Drops the fraction so that the text becomes "2023-05-01T12:34:56Z". Text with a zone offset
    // does not end in Z and is left as it is.
    if (const auto dot = text.find('.'); dot != std::string::npos && !text.empty() && text.back() == 'Z')
      text = text.substr(0, dot) + "Z";
    facts.created = date_of_text(text);
  }
  return facts;
}

}  // namespace

Result<AssetFacts, std::string> read_asset(const std::filesystem::path& path) {
  auto movie = quicktime::Movie::read(path);
  if (movie) return facts_of(*movie);
  // Only NotQuickTime goes on to libav. A read error or a movie without its movie box is reported
  // at once, so libav is not asked to open such a file.
  switch (movie.error().kind) {
    case quicktime::ReadError::Kind::Io:
      return unexpected(media_probe::strerror(std::error_code(movie.error().system_error, std::generic_category())));
    case quicktime::ReadError::Kind::NoMovie: return unexpected(std::string("The movie file has no movie box."));
    case quicktime::ReadError::Kind::NotQuickTime: break;
  }
  auto context = libav::open_input(path);
  if (!context) return unexpected(context.error());
  // The facts own their texts and numbers, so they outlive the context, which is released on
  // return.
  AssetFacts facts = facts_of(**context);
  // Uncompressed sound files name their format as the sound readers do.
  if (facts.audio_tracks > 0 && facts.video.empty()) {
    // If the container cannot be read or is not PCM, the key made from libav's data stays.
    if (const auto container = audio::read_container(path)) {
      if (const auto* pcm = std::get_if<audio::PcmFacts>(&*container))
        facts.audio_format = audio::portable::container_key(*pcm);
    }
  }
  return facts;
}

}  // namespace corvelin::av::platform
