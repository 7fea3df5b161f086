#include "format/sv/sv_package.h"

#include <algorithm>
#include <deque>
#include <set>
#include <string_view>
#include <utility>

#include "core/files/project_folder.h"
#include "core/files/read_whole_file.h"
#include "core/hash/sha256.h"
#include "core/json/parse.h"
#include "core/json/utf8.h"
#include "core/numeric/saturating.h"
#include "core/overloaded.h"
#include "core/text/path_parts.h"

namespace corvelin::format {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kApplicationName = "Nimbrello";

// Every file the load read, under its text relative to the package. The source hash covers them all,
// sorted by that text; the bytes are held until then, except for documents too large to decode, which
// are hashed straight from the disk so that no document is ever held whole whatever its size.
class FilesRead {
 public:
  explicit FilesRead(const fs::path& package) : layout_{package} {}

  // A file with a cap: none when it cannot be read or is longer than `cap`, and then it is not hashed.
  std::optional<std::string_view> read_capped(const fs::path& path, std::size_t cap) {
    auto bytes = read_file_up_to(path, cap + 1);
    if (!bytes || bytes->size() > cap) return std::nullopt;
    return entries_.emplace_back(Entry{relative_path(layout_, path), std::move(bytes).value(), {}}).bytes;
  }

  // A document without a cap: hashed at any size once read, its bytes given back only up to
  // `decode_cap`, past which its decoder refuses it anyway.
  std::optional<std::string_view> read_document(const fs::path& path, std::size_t decode_cap) {
    auto bytes = read_file_up_to(path, decode_cap + 1);
    if (!bytes) return std::nullopt;
    if (bytes->size() > decode_cap) {
      entries_.push_back(Entry{relative_path(layout_, path), {}, path});
      return std::nullopt;
    }
    return entries_.emplace_back(Entry{relative_path(layout_, path), std::move(bytes).value(), {}}).bytes;
  }

  // SHA-256 over each file's relative text and bytes, files in byte order of that text; files read
  // under one text keep the order of reading.
  std::string digest() const {
    std::vector<const Entry*> order;
    order.reserve(entries_.size());
    for (const Entry& e : entries_) order.push_back(&e);
    std::stable_sort(order.begin(), order.end(),
                     [](const Entry* a, const Entry* b) { return a->relative < b->relative; });
    Sha256 hasher;
    for (const Entry* e : order) {
      hasher.update(e->relative);
      if (!e->large) {
        hasher.update(e->bytes);
        continue;
      }
      (void)read_file_in_pieces(*e->large, [&](std::string_view piece) {
        hasher.update(piece);
        return true;
      });
    }
    return lowercase_hex(hasher.finish());
  }

 private:
  struct Entry {
    std::string relative;
    std::string bytes;
    std::optional<fs::path> large;  // a document hashed from the disk
  };

  PrompterProjectLayout layout_;
  std::deque<Entry> entries_;  // a deque, so the bytes handed out stay where they are
};

// One recording folder whose manifest read.
struct Sitting {
  RecordingManifest manifest;
  std::string directory;  // as "project.json" lists it, or "."
  fs::path folder;        // standard form
};

std::optional<Sitting> read_sitting(FilesRead& files, fs::path folder, std::string directory) {
  folder = standardized(folder);
  const auto bytes = files.read_capped(PrompterProjectLayout::manifest(folder), SVPackage::manifest_size_cap);
  if (!bytes) return std::nullopt;
  auto manifest = RecordingManifestCodec::decode(*bytes);
  if (!manifest) return std::nullopt;
  return Sitting{std::move(manifest).value(), std::move(directory), std::move(folder)};
}

std::vector<Sitting> read_sittings(FilesRead& files, const fs::path& package,
                                   const std::optional<PrompterProjectMetadata>& metadata) {
  std::vector<Sitting> sittings;
  if (metadata && metadata->recordings && !metadata->recordings->empty()) {
    const PrompterProjectLayout layout{package};
    for (const PrompterProjectMetadataRecordingReference& entry : *metadata->recordings) {
      fs::path folder = package;
      if (entry.dir != ".") {
        auto resolved = layout.resolve_embedded_path(entry.dir);
        if (!resolved) continue;
        folder = std::move(resolved).value();
      }
      if (auto sitting = read_sitting(files, std::move(folder), entry.dir)) sittings.push_back(std::move(*sitting));
    }
    return sittings;
  }
  if (auto sitting = read_sitting(files, package, ".")) sittings.push_back(std::move(*sitting));
  return sittings;
}

// A path stored in a sitting's manifest, made relative to the package: empty, absolute and "~" paths
// stay as written.
std::string with_prefix(std::string_view prefix, const std::string& value) {
  if (value.empty() || value.front() == '/' || value.front() == '~') return value;
  return std::string(prefix) + value;
}

// The sitting's prompter log: the first prompter sidecar's path inside the sitting's folder, else the
// folder's "prompter.jsonl". Absolute and "~" paths are refused even where the folder is not a
// package: the log is read from inside the package only.
fs::path prompter_log_path(const Sitting& sitting) {
  const fs::path fallback = PrompterProjectLayout::prompter_log(sitting.folder);
  if (!sitting.manifest.sidecars) return fallback;
  for (const RecordingSidecar& sidecar : *sitting.manifest.sidecars) {
    if (sidecar.kind != RecordingSidecarKind::prompter) continue;
    if (sidecar.path.empty() || sidecar.path.front() == '/' || sidecar.path.front() == '~') break;
    auto resolved = PrompterProjectLayout{sitting.folder}.resolve_embedded_path(sidecar.path);
    if (resolved) return std::move(resolved).value();
    break;
  }
  return fallback;
}

// The running offsets of the merge. The index offset never falls and always puts a sitting's segments
// above every merged index so far, so two sittings never share a merged index.
struct Offsets {
  std::int64_t index = 0;
  std::int64_t take = 0;
  std::optional<std::int64_t> highest_merged;
};

}  // namespace

std::string SVPackageReadError::error_description() const {
  return std::visit(Overloaded{
                        [](const NotAPackage& e) {
                          return fmt::format("{} isn't a Scrivala project (a .scrivala package).", e.path);
                        },
                        [](const NoFinishedRecording& e) {
                          return fmt::format(
                              "{} has no finished recording to import. Open it in {} first; an interrupted "
                              "recording is recovered there.",
                              e.path, kApplicationName);
                        },
                    },
                    value);
}

std::string relative_path(const PrompterProjectLayout& layout, const fs::path& path) {
  const std::string root = project_folder::path_text(standardized(layout.root)) + "/";
  std::string text = project_folder::path_text(standardized(path));
  if (text.starts_with(root)) text.erase(0, root.size());
  return text;
}

std::string SVPackage::title() const {
  if (metadata) return metadata->title;
  const std::optional<fs::path> stem = stem_of(package_url);
  return stem ? utf8::lossy(stem->native()) : std::string();
}

Result<SVPackage, SVPackageReadError> SVPackage::load(const fs::path& path) {
  const fs::path url = standardized(path);
  if (!PrompterProjectLayout::is_project_package_url(url))
    return unexpected(SVPackageReadError{SVPackageReadError::NotAPackage{project_folder::path_text(url)}});

  const PrompterProjectLayout layout{url};
  FilesRead files(url);
  std::optional<PrompterProjectMetadata> metadata;
  if (const auto bytes = files.read_document(layout.project(), PrompterProjectCodec::metadata_size_cap)) {
    if (auto decoded = PrompterProjectCodec::decode_metadata(*bytes)) metadata = std::move(decoded).value();
  }

  const std::vector<Sitting> sittings = read_sittings(files, url, metadata);
  std::vector<std::pair<std::int64_t, const Sitting*>> finished;
  for (std::size_t n = 0; n < sittings.size(); ++n)
    if (sittings[n].manifest.session.ended_at) finished.emplace_back(static_cast<std::int64_t>(n), &sittings[n]);
  if (finished.empty())
    return unexpected(SVPackageReadError{SVPackageReadError::NoFinishedRecording{project_folder::path_text(url)}});

  // The merged manifest starts as the first finished sitting's, whose session, script and scene it keeps.
  RecordingManifest merged = finished.front().second->manifest;
  merged.version = 1;
  merged.session.ended_at = finished.back().second->manifest.session.ended_at;
  if (metadata) merged.session.title = metadata->title;
  merged.sources.clear();
  merged.segments.clear();
  merged.markers.clear();
  merged.sidecars.reset();

  std::map<std::int64_t, std::int64_t> recording_of_segment;
  std::map<std::int64_t, std::string> recording_folders;
  std::map<std::int64_t, std::int64_t> segment_in_recording;
  std::map<std::int64_t, PrompterProjectScriptSnapshot> scripts;
  std::map<std::int64_t, std::vector<SVPrompterSample>> prompter_samples;
  std::set<std::string> source_ids;
  std::vector<RecordingSidecar> sidecars;
  Offsets offsets;
  for (const auto& [n, sitting] : finished) {
    const RecordingManifest& manifest = sitting->manifest;
    const std::string prefix = sitting->directory == "." ? std::string() : sitting->directory + "/";
    recording_folders[n] = sitting->directory;

    if (!manifest.segments.empty() && offsets.highest_merged) {
      const std::int64_t lowest =
          std::min_element(manifest.segments.begin(), manifest.segments.end(),
                           [](const RecordingSegment& a, const RecordingSegment& b) { return a.index < b.index; })
              ->index;
      // Sittings numbered from 0 (or below) would otherwise land on indexes merged before them.
      if (saturating_add(offsets.index, lowest) <= *offsets.highest_merged)
        offsets.index = saturating_narrow(static_cast<__int128>(*offsets.highest_merged) - lowest + 1);
    }

    std::map<std::int64_t, std::int64_t> merged_of_own;
    std::int64_t highest_own = 0;
    std::int64_t highest_take = 0;
    for (const RecordingSegment& segment : manifest.segments) {
      const std::int64_t g = saturating_add(offsets.index, segment.index);
      merged_of_own[segment.index] = g;
      recording_of_segment[g] = n;
      segment_in_recording[g] = segment.index;
      offsets.highest_merged = std::max(offsets.highest_merged.value_or(g), g);
      highest_own = std::max(highest_own, segment.index);
      highest_take = std::max(highest_take, segment.take);

      RecordingSegment copy = segment;
      copy.index = g;
      copy.take = saturating_add(segment.take, offsets.take);
      for (auto& [source, file] : copy.files) file = with_prefix(prefix, file);
      merged.segments.push_back(std::move(copy));
    }

    for (const RecordingMarker& marker : manifest.markers) {
      const auto g = merged_of_own.find(marker.segment_index);
      if (g == merged_of_own.end()) continue;
      RecordingMarker copy = marker;
      copy.segment_index = g->second;
      merged.markers.push_back(std::move(copy));
    }

    if (manifest.sidecars) {
      for (RecordingSidecar sidecar : *manifest.sidecars) {
        sidecar.path = with_prefix(prefix, sidecar.path);
        sidecars.push_back(std::move(sidecar));
      }
    }

    for (const RecordingSource& source : manifest.sources)
      if (source_ids.insert(source.id).second) merged.sources.push_back(source);

    if (const auto bytes = files.read_document(PrompterProjectLayout::script(sitting->folder),
                                               PrompterProjectCodec::script_size_cap)) {
      if (auto script = PrompterProjectCodec::decode_script(*bytes)) scripts.insert_or_assign(n, std::move(*script));
    }

    if (const auto bytes = files.read_capped(prompter_log_path(*sitting), prompter_log_size_cap)) {
      for (SVPrompterSample& sample : SVPrompterSample::read(*bytes)) {
        const auto g = merged_of_own.find(sample.segment_index);
        if (g == merged_of_own.end()) continue;
        sample.segment_index = g->second;
        prompter_samples[g->second].push_back(std::move(sample));
      }
    }

    // Offsets never fall: a sitting numbered below 0 leaves them where they are.
    offsets.index = saturating_add(offsets.index, highest_own);
    offsets.take = saturating_add(offsets.take, highest_take);
  }
  if (!sidecars.empty()) merged.sidecars = std::move(sidecars);

  std::optional<EditDocument> edit;
  if (const auto bytes = files.read_document(layout.edit(), EditDocumentStore::file_size_cap)) {
    if (auto document = EditDocumentCodec::decode(*bytes)) edit = std::move(document).value();
  }
  if (!edit) edit = EditDocumentStore::load_seed_scene(url, merged.scene);

  // The package transcript is held to the edit document's cap.
  std::optional<SessionTranscript> transcript;
  if (const auto bytes = files.read_document(layout.transcript(), EditDocumentStore::file_size_cap)) {
    if (auto json = parse_bytes(*bytes)) {
      if (auto read = SessionTranscript::from_json(*json, Date::clock())) transcript = std::move(read).value();
    }
  }

  return SVPackage{.package_url = url,
                   .metadata = std::move(metadata),
                   .manifest = std::move(merged),
                   .edit = std::move(*edit),
                   .transcript = std::move(transcript),
                   .source_hash = files.digest(),
                   .recording_of_segment = std::move(recording_of_segment),
                   .recording_folders = std::move(recording_folders),
                   .segment_in_recording = std::move(segment_in_recording),
                   .scripts = std::move(scripts),
                   .prompter_samples = std::move(prompter_samples)};
}

}  // namespace corvelin::format
