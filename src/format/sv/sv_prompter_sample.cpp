/*
 * Reads a prompter log line by line into samples. Each line is parsed as JSON and decoded by
 * from_json, and a failure at either step costs that line alone.
 */
#include "format/sv/sv_prompter_sample.h"

#include <cmath>

#include "core/json/obj.h"
#include "core/json/parse.h"

namespace corvelin::format {

Result<SVPrompterSample, DecodeError> SVPrompterSample::from_json(const Json& j) {
  const Obj o = TRY(Obj::of(j));
  SVPrompterSample s;
  s.segment_index = TRY(o.req<std::int64_t>("seg"));
  s.t = TRY(o.req<double>("t"));
  s.chapter = TRY(o.opt<std::int64_t>("chapter"));
  s.progress = TRY(o.req<double>("progress"));
  s.is_playing = TRY(o.req<bool>("isPlaying"));
  s.wpm = TRY(o.opt<double>("wpm"));
  return s;
}

std::vector<SVPrompterSample> SVPrompterSample::read(std::string_view bytes) {
  std::vector<SVPrompterSample> samples;
  while (!bytes.empty()) {
    const std::size_t end = bytes.find('\n');
    const std::string_view line = bytes.substr(0, end);
    // The last line may lack a newline. Adding 1 to npos would wrap to 0, remove nothing and loop
    // forever, hence the separate case.
    bytes.remove_prefix(end == std::string_view::npos ? bytes.size() : end + 1);
    if (line.empty()) continue;
    auto json = parse_bytes(line);
    if (!json) continue;
    auto sample = from_json(*json);
    // from_json accepts any double, so the finite check has to happen here.
    if (!sample || !std::isfinite(sample->t) || !std::isfinite(sample->progress)) continue;
    samples.push_back(std::move(sample).value());
  }
  return samples;
}

}  // namespace corvelin::format
