#pragma once
// For the import folders' tests: a catalogue and a folder tree in one scratch folder, with helpers that
// register the folder and write its files.

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "assets/catalog/asset_catalog.h"
#include "assets/catalog/testing/catalog_test_support.h"
#include "assets/import_folders/folder_licence.h"
#include "assets/normalise/testing/sound_fixture_test_support.h"

namespace corvelin::testing_assets {

class FolderFixture {
 public:
  explicit FolderFixture(const std::string& name) : file_(name), catalog_(file_.open()) {
    std::filesystem::create_directories(folder());
  }

  const std::shared_ptr<AssetCatalog>& catalog() const { return catalog_; }
  std::filesystem::path folder() const { return file_.folder() / "Import Me"; }
  const CatalogFile& file() const { return file_; }

  // The folder as a registered import folder with this id.
  void register_folder(const std::string& id, const std::filesystem::path& path) const {
    SQLiteConnection connection = file_.raw();
    auto done =
        connection.run("INSERT INTO import_folders (id, path, name, added_at, last_scan) VALUES (?, ?, ?, 0, NULL)",
                       {SQLValue::text(id), SQLValue::text(path.string()), SQLValue::text(path.filename().string())});
    EXPECT_TRUE(done) << done.error().to_string();
  }
  void unregister(const std::string& id) const {
    SQLiteConnection connection = file_.raw();
    EXPECT_TRUE(connection.run("DELETE FROM import_folders WHERE id = ?", {SQLValue::text(id)}));
  }

  // Writes the bytes below the folder, making the folders on the way.
  std::filesystem::path write(const std::string& relative, const std::string& bytes) const {
    const std::filesystem::path path = folder() / relative;
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
    return path;
  }
  // A mono 16-bit WAV of that many seconds at 1 kHz.
  std::filesystem::path wav(const std::string& relative, double seconds) const {
    const std::filesystem::path path = folder() / relative;
    std::filesystem::create_directories(path.parent_path());
    return pcm16_wav(path, 1, 1000, std::size_t(seconds * 1000), 0.25f);
  }
  void licence(const std::string& relative_folder, const std::string& json) const {
    write((relative_folder.empty() ? std::string() : relative_folder + "/") + std::string(FolderLicence::kFileName),
          json);
  }

 private:
  CatalogFile file_;
  std::shared_ptr<AssetCatalog> catalog_;
};

}  // namespace corvelin::testing_assets
