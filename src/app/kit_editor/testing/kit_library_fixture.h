#pragma once
// For tests: a kit library in a scratch folder, kits written into it, the files a person adds (logo pictures,
// fonts, sounds), and saved projects that follow a kit and are recorded in its uses.

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "api/kits/kit_library.h"
#include "core/files/testing/scratch_home.h"
#include "core/json/json_codec.h"
#include "core/json/writer.h"
#include "core/kit/kit.h"
#include "core/model/project.h"
#include "core/project_store/project_file.h"
#include "media/io/testing/still_test_support.h"
#include "media/text/testing/test_fonts.h"

namespace corvelin::app::kit_editor::testing {

struct KitLibraryFixture {
  ScratchHome home{"kit-editor"};
  std::filesystem::path root = home.root();
  KitLibrary library{root / "kits"};

  // A kit made from the draft, or a further version of `kit`; its id.
  std::string write(const KitDraft& draft, const std::optional<std::string>& kit = std::nullopt) {
    auto written = library.write(draft, kit);
    EXPECT_TRUE(written) << written.error().message;
    return written ? written->manifest.id : std::string();
  }
  std::string kit(std::string_view name) {
    KitDraft draft;
    draft.name = std::string(name);
    return write(draft);
  }

  // A kit folder written by hand, with versions 1 to `versions` that hold only their manifests: names the
  // library's writer would refuse (two differing only in case, very long ones) can be listed.
  void bare_kit(const std::string& id, const std::string& name, std::int64_t versions = 1) {
    const auto manifest = [&](std::int64_t version) {
      return to_pretty(to_json(KitManifest{id, name, version, "", std::nullopt, std::nullopt}));
    };
    std::filesystem::create_directories(library.kit_folder(id));
    std::ofstream(library.kit_folder(id) / "kit.json") << manifest(versions);
    for (std::int64_t v = 1; v <= versions; ++v) {
      std::filesystem::create_directories(library.version_folder(id, v));
      std::ofstream(library.version_folder(id, v) / "kit.json") << manifest(v);
    }
  }

  // A file the person could add, under the scratch folder's "files".
  std::filesystem::path file(const std::string& name, std::string_view bytes = "bytes") {
    const std::filesystem::path path = root / "files" / name;
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }
  // A picture of one opaque colour.
  std::filesystem::path picture(const std::string& name, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    av::platform::testing::PngSpec spec;
    spec.width = 8;
    spec.height = 8;
    for (int i = 0; i < 64; ++i) spec.rows.insert(spec.rows.end(), {r, g, b, 255});
    const auto bytes = av::platform::testing::png_bytes(spec);
    return file(name, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  }
  // A real font file (DejaVu Sans) under the given name.
  std::filesystem::path font(const std::string& name) {
    const std::filesystem::path path = root / "files" / name;
    std::filesystem::create_directories(path.parent_path());
    std::filesystem::copy_file(text::test_fonts::kDejaVuFolder / "DejaVuSans.ttf", path,
                               std::filesystem::copy_options::overwrite_existing);
    return path;
  }

  // A project that follows version `version` of the kit.
  Project following(const std::string& kit, std::int64_t version, std::string name = "Talk") {
    Project project = Project::create(std::move(name));
    const KitRef link{kit, kit, version, KitRef::pinned_path(kit, version), {}, "", std::nullopt};
    project.metadata[std::string(kKitMetadataKey)] = link.metadata_value();
    return project;
  }
  // Saves the project under the scratch folder and records it in the kit's uses; the project file.
  std::filesystem::path record(const std::string& kit, const Project& project) {
    const std::filesystem::path file = root / "projects" / project.name / (project.name + ".vantle");
    std::filesystem::create_directories(file.parent_path());
    EXPECT_TRUE(ProjectFile::save(project, 1, file));
    const auto link = KitRef::of(project.metadata);
    EXPECT_TRUE(library.record_use(kit, link ? link->version : 1, project.name, file.string()));
    return file;
  }
};

}  // namespace corvelin::app::kit_editor::testing
