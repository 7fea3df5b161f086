/*
 * Converts output formats and project settings to and from JSON. Reading goes through an Obj view
 * of the value, and the first key that fails to decode ends the read with its error, so a caller
 * gets a complete struct or none. An output format is built from nothing and needs its keys, while
 * settings start as the defaults and are overwritten key by key. The settings codec reaches the
 * output format codec through its list of alternate formats.
 */
#include "core/model/project_settings.h"

#include "core/json/containers.h"
#include "core/json/obj.h"
#include "core/json/obj_out.h"

namespace corvelin {

OutputFormat OutputFormat::portrait() { return OutputFormat{"portrait", "Short (9:16)", 1080, 1920}; }

Result<OutputFormat, DecodeError> JsonCodec<OutputFormat>::read(const Json& j) {
  Obj o = TRY(Obj::of(j));
  OutputFormat f;
  f.id = TRY(o.req<std::string>("id"));
  f.name = TRY(o.req<std::string>("name"));
  f.width = TRY(o.req<std::int64_t>("width"));
  f.height = TRY(o.req<std::int64_t>("height"));
  return f;
}

Json JsonCodec<OutputFormat>::write(const OutputFormat& f) {
  return Json::from(ObjOut().put("id", f.id).put("name", f.name).put("width", f.width).put("height", f.height));
}

Result<ProjectSettings, DecodeError> JsonCodec<ProjectSettings>::read(const Json& j) {
  Obj o = TRY(Obj::of(j));
  // Each missing or null key takes the matching field of the default settings.
  ProjectSettings s = ProjectSettings::defaults();
  // The fallback is the field's own value, still the default at this point: {"width":1920} sets
  // 1920 here and leaves height at 2160.
  s.width = TRY(o.get_or<std::int64_t>("width", s.width));
  s.height = TRY(o.get_or<std::int64_t>("height", s.height));
  s.frameRate = TRY(o.get_or<FrameRate>("frameRate", s.frameRate));
  s.sampleRate = TRY(o.get_or<std::int64_t>("sampleRate", s.sampleRate));
  s.loudnessTarget = TRY(o.get_or<double>("loudnessTarget", s.loudnessTarget));
  s.truePeakCeiling = TRY(o.get_or<double>("truePeakCeiling", s.truePeakCeiling));
  s.speechLoudness = TRY(o.get_or<double>("speechLoudness", s.speechLoudness));
  s.loudness = TRY(o.get_or<LoudnessMode>("loudness", s.loudness));
  s.colorSpace = TRY(o.get_or<std::string>("colorSpace", s.colorSpace));
  // A list that is present replaces the whole field, and one bad element fails the entire settings
  // read, with a path such as alternateFormats.[0].height.
  s.alternateFormats = TRY(o.get_or<std::vector<OutputFormat>>("alternateFormats", std::vector<OutputFormat>{}));
  return s;
}

Json JsonCodec<ProjectSettings>::write(const ProjectSettings& s) {
  return Json::from(ObjOut()
                        .put("width", s.width)
                        .put("height", s.height)
                        .put("frameRate", s.frameRate)
                        .put("sampleRate", s.sampleRate)
                        .put("loudnessTarget", s.loudnessTarget)
                        .put("truePeakCeiling", s.truePeakCeiling)
                        .put("speechLoudness", s.speechLoudness)
                        .put("loudness", s.loudness)
                        .put("colorSpace", s.colorSpace)
                        .put("alternateFormats", s.alternateFormats));
}

}  // namespace corvelin
