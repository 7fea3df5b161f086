/*
 * Runs the add-on install from start to finish against a loopback HTTP server and checks what is
 * on disk afterwards. The fixture builds real archives with tar and zip, serves them by file name,
 * and derives a manifest from their bytes, which a test can edit before it is parsed. A test then
 * makes a store whose folder lies in the scratch folder, runs install with a watch, and compares
 * the result or the exact error sentence. The failure tests share one rule: the older add-on laid
 * out by the constructor must survive unchanged, with nothing left beside it or in the temporary
 * folder. Two smaller tests at the end cover the failure sentences and the digests without the
 * server.
 */
#include "media/graphics_cache/addon/addon_install.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "core/files/folder_size.h"
#include "core/json/parse.h"
#include "core/json/writer.h"
#include "core/online/privacy_switches.h"
#include "core/text/base64.h"
#include "core/time/date.h"
#include "media/graphics_cache/addon/addon_store.h"
#include "media/graphics_cache/addon/addon_test_support.h"
#include "media/graphics_cache/hyperframes_cli.h"
#include "media/io/testing/scratch_folder_test_support.h"
#include "media/io/testing/scripted_http_server.h"

namespace corvelin::graphics_cache::addon {
namespace {

namespace fs = std::filesystem;
using net::ScriptedHttpServer;
using testing::ScopedVariable;
using testing::TarWriter;
using testing::write_file;
using testing_support::ScratchFolder;

// These names serve as the archive's file name, the path it is requested at and the label expected
// in error sentences, so a change here reaches all three.
constexpr std::string_view kNodeFile = "node-v22-test.tar.gz";
constexpr std::string_view kChromeFile = "chrome-headless-shell-linux64.zip";

// Keeps the permission bits with setuid, setgid and sticky, and drops the file type. When stat
// fails the zeroed struct gives 0, so a missing file fails a comparison with 0755 instead of
// passing by accident.
std::uint32_t install_mode_of(const fs::path& path) {
  struct stat facts {};
  ::stat(path.c_str(), &facts);
  return facts.st_mode & 07777;
}

// A port nothing listens on.
std::uint16_t closed_port() {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  // The port stays 0 in the zeroed address, which makes bind pick a free one; getsockname then
  // writes the chosen port back into the same struct. The socket never listens and is closed, so a
  // connection to the port is refused.
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  ::bind(fd, reinterpret_cast<sockaddr*>(&address), length);
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  ::close(fd);
  // The port is stored in network byte order, and callers print it into a URL as an ordinary
  // number.
  return ntohs(address.sin_port);
}

// The parts of a small add-on (a Node archive, three npm packages, a Chrome ZIP) served from loopback, with an
// older add-on already in place.
class AddOnInstall : public ::testing::Test {
 protected:
  using Answer = std::function<void(ScriptedHttpServer::Connection&)>;

  // Order matters here: the source tree is written first, then packed, then the archives are read
  // back into memory for the server. The older add-on goes in last, at the place the install will
  // have to replace.
  AddOnInstall() {
    // TMPDIR already points at this folder, and the check for leftovers lists it, so it has to
    // exist even when an install never uses it.
    fs::create_directories(root_ / "tmp");
    const fs::path src = root_ / "src";
    write_file(src / "node/node-v22-test/bin/node", "#!/bin/sh\necho node\n");
    write_file(src / "node/node-v22-test/LICENSE", "Node's licence");
    // This header and the npm link made below are in the Node archive but not in the manifest's
    // keep list, so the test can see that unlisted entries are left out.
    write_file(src / "node/node-v22-test/include/node.h", "");
    write_file(src / "hyperframes/package/package.json", R"({"name": "hyperframes", "version": "0.9.39"})");
    write_file(src / "hyperframes/package/bin/hyperframes.mjs", "// renders\n");
    // The drop rule has the prefix "gsap" in this folder: it must take this file and the
    // gsap-extra folder below, and leave other.js.
    write_file(src / "hyperframes/package/dist/vendor/npm/gsap.min.js", "gsap");
    write_file(src / "hyperframes/package/dist/vendor/npm/gsap-extra/x.js", "gsap");
    write_file(src / "hyperframes/package/dist/vendor/npm/other.js", "kept");
    write_file(src / "helper/package/index.js", "module.exports = 1;\n");
    write_file(src / "dep/package/index.js", "module.exports = 2;\n");
    write_file(src / "chrome/chrome-headless-shell-linux64/chrome-headless-shell", std::string(3000, 's'));
    write_file(src / "chrome/chrome-headless-shell-linux64/libshell.so", "so");
    const std::string parts = (root_ / "parts").string();
    fs::create_directories(parts);
    // The modes are set before packing because the archives carry them, and the install is
    // expected to give 0755 back. The three npm packages are packed with a top folder called
    // "package", as npm's own archives are.
    EXPECT_TRUE(testing::run_in(
        src,
        fmt::format("chmod 755 node/node-v22-test/bin/node chrome/chrome-headless-shell-linux64/chrome-headless-shell"
                    " && ln -s node node/node-v22-test/bin/npm"
                    " && tar -czf {0}/{1} -C node node-v22-test"
                    " && tar -czf {0}/hyperframes-0.9.39.tgz -C hyperframes package"
                    " && tar -czf {0}/helper-1.0.0.tgz -C helper package"
                    " && tar -czf {0}/dep-2.0.0.tgz -C dep package"
                    " && cd chrome && zip -qry {0}/{2} chrome-headless-shell-linux64",
                    parts, kNodeFile, kChromeFile)));
    // The archive's file name becomes the key, which is what serve looks up once the leading slash
    // is gone from the request.
    for (const auto& entry : fs::directory_iterator(root_ / "parts"))
      files_[entry.path().filename().string()] = testing::read_file(entry.path());

    // Version 0.0.1 differs from the 0.9.39 being installed, and the marker file is in no archive.
    // Together they tell an untouched old add-on from a replaced or half-merged one.
    testing::lay_out_addon(folder(), "0.0.1");
    write_file(folder() / "old-marker", "old");
    hyperframes_graphic::forget_cli();
  }
  ~AddOnInstall() override {
    // One test makes the privacy switches follow a file in its scratch folder with the renderer
    // turned off. They are process-wide, so they are pointed at a name no test writes before the
    // next test starts.
    online::follow_file(root_ / "no-privacy-file.json");
    hyperframes_graphic::forget_cli();
  }

  // The add-on sits one level down in "support", so that anything an install leaves beside it
  // shows up when the parent folder is listed.
  fs::path folder() const { return root_ / "support/Renderer"; }

  // A scripted answer for a name wins over the stored file. That lets a case send wrong bytes
  // under a name whose true size and digests the manifest has pinned.
  void serve(const ScriptedHttpServer::Request& request, ScriptedHttpServer::Connection& connection) {
    const std::string name = request.target.substr(1);
    // The answer is copied out under the lock and called after it is released. Some answers wait
    // for seconds, and calling them with the lock held would block the test thread when it sets or
    // clears answers.
    Answer answer;
    {
      std::lock_guard lock(mutex_);
      if (auto special = answers_.find(name); special != answers_.end()) answer = special->second;
    }
    if (answer) return answer(connection);
    auto file = files_.find(name);
    if (file == files_.end()) return (void)connection.reply(404, "not here");
    connection.reply(200, file->second);
  }
  void answer(const std::string& name, Answer answer) {
    std::lock_guard lock(mutex_);
    answers_[name] = std::move(answer);
  }

  // The manifest of the served parts, with their true sizes and digests; `change` edits its JSON first.
  Manifest manifest(const std::function<void(Object&)>& change = {}) {
    // The digests come from the function under test, so a mistake there would agree with itself
    // here; DigestsOfAFile is what holds it to known values.
    auto part = [&](std::string_view name) {
      const fs::path path = root_ / "parts" / std::string(name);
      const Digests digested = *digests(path);
      Object object;
      object.set("url", Json(server_.url("/" + std::string(name))));
      object.set("sha256", Json(digested.sha256));
      object.set("size", Json(static_cast<std::int64_t>(fs::file_size(path))));
      // This is the lockfile's form: "sha512-" and the base64 of the 64 raw bytes, not of their
      // hexadecimal text. That is 88 characters, the last two being "==".
      object.set("integrity",
                 Json("sha512-" + base64(std::string_view(reinterpret_cast<const char*>(digested.sha512.data()), 64))));
      return object;
    };
    Object node = part(kNodeFile);
    // An integrity belongs to npm packages. The Node and Chrome archives are pinned by size and
    // SHA-256 alone.
    node.erase("integrity");
    node.set("folder", Json("node-v22-test"));
    node.set("keep", Json(Array{Json("bin/node"), Json("LICENSE")}));
    Object chrome = part(kChromeFile);
    chrome.erase("integrity");
    chrome.set("folder", Json("chrome-headless-shell-linux64"));
    Array packages;
    // The order is relied on elsewhere: cases reach the helper as packages[1] and dep as
    // packages[2].
    for (auto [path, file] : {std::pair{"node_modules/hyperframes", "hyperframes-0.9.39.tgz"},
                              std::pair{"node_modules/@scope/helper", "helper-1.0.0.tgz"},
                              std::pair{"node_modules/dep", "dep-2.0.0.tgz"}}) {
      Object package = part(file);
      package.set("path", Json(path));
      package.set("version", Json("1"));
      packages.push_back(Json(std::move(package)));
    }
    Object drop;
    drop.set("folder", Json("hyperframes/node_modules/hyperframes/dist/vendor/npm"));
    drop.set("prefix", Json("gsap"));
    Object root;
    root.set("id", Json("graphics-renderer-test"));
    // The same version as in the package.json packed by the constructor. The Node and Chrome
    // versions below have no counterpart in the archives; they come back in installed.json and in
    // the description the store reports.
    root.set("hyperframes", Json("0.9.39"));
    root.set("node", Json("22.23.5"));
    root.set("chrome", Json("152.0.7977.30"));
    root.set("node_archive", Json(std::move(node)));
    root.set("chrome_archive", Json(std::move(chrome)));
    root.set("packages", Json(std::move(packages)));
    root.set("drop", Json(Array{Json(std::move(drop))}));
    // Runs after every default is set, so a case can override a single value and leave the rest
    // valid.
    if (change) change(root);
    // Going through text and the parser means a changed manifest has to be one the reader accepts.
    // A refused one fails the test here and returns an empty manifest, so the error is never
    // dereferenced as a value.
    auto read = Manifest::parse(to_pretty(Json(std::move(root))));
    EXPECT_TRUE(read) << read.error();
    return read ? *read : Manifest{};
  }

  // Points a part of the manifest's JSON at another served file, with that file's size and digests.
  void point_at(Object& part, const std::string& name, std::string bytes) {
    // The bytes go to two places: the map the server answers from, and a file on disk that digests
    // can read. Since the size and digests written to the manifest are true, the download passes
    // verification and a failure has to come from unpacking.
    files_[name] = bytes;
    write_file(root_ / "parts" / name, bytes);
    const Digests digested = *digests(root_ / "parts" / name);
    part.set("url", Json(server_.url("/" + name)));
    part.set("sha256", Json(digested.sha256));
    part.set("size", Json(static_cast<std::int64_t>(bytes.size())));
    // An archive part had its integrity erased and must not gain one; a package's must follow the
    // new bytes, or the checksum would fail before the archive is opened.
    if (part.find("integrity"))
      part.set("integrity",
               Json("sha512-" + base64(std::string_view(reinterpret_cast<const char*>(digested.sha512.data()), 64))));
  }

  // Only the folder and the manifest are replaced in the standard store. The result of after_yes
  // is what may download: the same store without that call is refused, as a later test shows.
  AddonStore store(Manifest pinned) const {
    AddonStore store = AddonStore::standard();
    store.folder = folder();
    store.manifest = std::move(pinned);
    return store.after_yes();
  }

  // The older add-on is as it was, and nothing of the install is left beside it.
  void expect_old_addon_whole(const std::string& what) {
    // The marker shows the folder was not swapped, and the version shows the package inside it was
    // not overwritten. Listing the parent then catches a staging folder or a renamed old copy,
    // whatever its name is.
    EXPECT_EQ(testing::read_file(folder() / "old-marker"), "old") << what;
    EXPECT_EQ(hyperframes_graphic::version_of(folder() / "hyperframes/node_modules/hyperframes"), "0.0.1") << what;
    for (const auto& entry : fs::directory_iterator(folder().parent_path()))
      EXPECT_EQ(entry.path().filename(), "Renderer") << what;
    EXPECT_TRUE(fs::is_empty(root_ / "tmp")) << what;
  }

  // Declared first because the members below use it while they are being initialised, and
  // destroyed last for the same reason.
  ScratchFolder root_{"addon-install"};
  ScopedVariable temporary_{"TMPDIR", (root_ / "tmp").c_str()};
  std::map<std::string, std::string> files_;
  std::mutex mutex_;
  // Guarded by mutex_, since the test thread changes it while the server's thread looks answers
  // up.
  std::map<std::string, Answer> answers_;
  // Declared last so that it is destroyed first: its handler uses the maps and the mutex above,
  // which must outlive it.
  ScriptedHttpServer server_{[this](const auto& request, auto& connection) { serve(request, connection); }};
};

TEST_F(AddOnInstall, ACompleteInstallReplacesTheOldAddOn) {
  const Manifest pinned = manifest();
  // The total is what fraction() is measured against, so it has to be the download size of the
  // same manifest.
  InstallWatch watch(pinned.download_bytes());
  auto installed = store(pinned).install(watch);
  ASSERT_TRUE(installed) << installed.error();

  EXPECT_EQ(installed->path, folder());
  EXPECT_EQ(installed->download_bytes, pinned.download_bytes());
  EXPECT_EQ(installed->quarantined, 0u);
  // installed.json holds the disk use itself, so the figure is taken without that file. The file
  // is subtracted in whole blocks, the way folder_bytes counted it, not by its length.
  EXPECT_EQ(installed->disk_bytes,
            folder_bytes(folder()) - in_blocks(fs::file_size(folder() / "installed.json"), kDiskBlock));
  EXPECT_EQ(watch.step(), InstallStep::finishing);
  EXPECT_DOUBLE_EQ(watch.fraction(), 1.0);
  // One request for each of the five parts: nothing is fetched twice.
  EXPECT_EQ(server_.requests().size(), 5u);

  // The old folder is replaced, not merged into; a file that only the older add-on had must be
  // gone.
  EXPECT_FALSE(fs::exists(folder() / "old-marker"));
  EXPECT_EQ(testing::read_file(folder() / "node/bin/node"), "#!/bin/sh\necho node\n");
  EXPECT_EQ(install_mode_of(folder() / "node/bin/node"), 0755u);
  EXPECT_EQ(testing::read_file(folder() / "node/LICENSE"), "Node's licence");
  EXPECT_FALSE(fs::exists(folder() / "node/include"));
  // symlink_status looks at the link itself. Plain exists would follow it and also report false
  // for a link that is there but points nowhere.
  EXPECT_FALSE(fs::exists(fs::symlink_status(folder() / "node/bin/npm")));
  EXPECT_EQ(install_mode_of(folder() / "chrome/chrome-headless-shell-linux64/chrome-headless-shell"), 0755u);
  EXPECT_EQ(testing::read_file(folder() / "hyperframes/node_modules/@scope/helper/index.js"), "module.exports = 1;\n");
  const fs::path vendor = folder() / "hyperframes/node_modules/hyperframes/dist/vendor/npm";
  EXPECT_FALSE(fs::exists(vendor / "gsap.min.js"));
  EXPECT_FALSE(fs::exists(vendor / "gsap-extra"));
  EXPECT_TRUE(fs::exists(vendor / "other.js"));
  EXPECT_FALSE(fs::exists(folder() / ".parts"));

  // Compared as parsed JSON, so the layout of the written text doesn't matter but an added or
  // missing key does.
  const Json package = *parse(testing::read_file(folder() / "hyperframes/package.json"));
  EXPECT_EQ(package, *parse(R"({"name": "nimbrello-graphics-renderer", "private": true,
      "description": "Installed by the app from pinned files; never run npm here.",
      "dependencies": {"hyperframes": "0.9.39"}})"));
  Json record = *parse(testing::read_file(folder() / "installed.json"));
  const Json* installed_at = record.as_object()->find("installedAt");
  ASSERT_TRUE(installed_at && installed_at->is_string());
  EXPECT_TRUE(Date::parse_iso8601(*installed_at->as_string())) << *installed_at->as_string();
  // The time differs from run to run, so it is checked for its format and then removed; the rest
  // of the record can be compared exactly.
  record.as_object()->erase("installedAt");
  EXPECT_EQ(record, *parse(fmt::format(R"({{"id": "graphics-renderer-test", "hyperframes": "0.9.39", "node": "22.23.5",
      "chrome": "152.0.7977.30", "downloadBytes": {}, "diskBytes": {}, "quarantined": 0}})",
                                       pinned.download_bytes(), installed->disk_bytes)));

  for (const auto& entry : fs::directory_iterator(folder().parent_path()))
    EXPECT_EQ(entry.path().filename(), "Renderer");
  // A new store that took no part in the install has to report the same disk use, so the state
  // must come from what is on disk.
  const AddonStore standard_store = store(pinned);
  EXPECT_EQ(standard_store.state(),
            (AddonState{
                AddonState::Present{installed->disk_bytes, "HyperFrames 0.9.39, Node 22.23.5, Chrome 152.0.7977.30"}}));
  EXPECT_TRUE(hyperframes_graphic::addon_in(folder()));
}

// Each case breaks one thing and names the exact sentence the install must fail with. All of them
// run against the same old add-on, so every case also depends on the ones before it having left
// that add-on alone.
TEST_F(AddOnInstall, EveryFailureLeavesTheOldAddOnWholeAndNothingBehind) {
  // Announces the full length but closes after half of it, which is a lost connection. The "one
  // byte short" case is different: its answer is complete in itself and is caught by comparing it
  // with the pinned size.
  const auto half_then_close = [this](std::string name) {
    return [this, name](ScriptedHttpServer::Connection& connection) {
      const std::string& bytes = files_[name];
      connection.send(fmt::format("HTTP/1.1 200 X\r\nContent-Length: {}\r\n\r\n{}", bytes.size(),
                                  std::string_view(bytes).substr(0, bytes.size() / 2)));
      connection.close();
    };
  };
  const auto serving = [](std::string bytes) {
    return [bytes](ScriptedHttpServer::Connection& connection) { connection.reply(200, bytes); };
  };
  std::string changed = files_["dep-2.0.0.tgz"];
  // Flipping one bit keeps the length, so the size check passes and the checksum alone can notice.
  changed[changed.size() / 2] ^= 0x01;
  const std::string chrome = files_[std::string(kChromeFile)];
  const std::uint16_t nobody = closed_port();
  // The first entry is harmless and the second climbs out of its folder, so the refusal has to
  // hold even after unpacking could have begun.
  const std::string hostile = TarWriter().file("package/index.js", "x").file("package/../../evil", "x").end().bytes();
  write_file(root_ / "hostile.tar", hostile);
  // 32 MiB of zeros in a ZIP of some 32 KiB: declared as it is, and declared as 3,000 bytes (both headers).
  write_file(root_ / "bomb/chrome-headless-shell-linux64/chrome-headless-shell", std::string(32 << 20, '\0'));
  ASSERT_TRUE(testing::run_in(root_ / "bomb", "zip -qr ../bomb.zip chrome-headless-shell-linux64"));
  const std::string bomb = testing::read_file(root_ / "bomb.zip");
  std::string lying = bomb;
  // Patches the unpacked size in the ZIP's headers. A local header has it at offset 22 and its
  // name at 30; a central directory entry has them at 24 and 46. The 14 characters of the name are
  // compared too, so a chance "PK" signature inside the compressed data isn't touched.
  for (std::size_t at = 0; (at = lying.find("PK", at)) != std::string::npos; at += 2) {
    const auto put_size = [&](std::size_t offset) {
      // ZIP numbers are little-endian: 3000 is 0x0BB8, written as B8 0B 00 00.
      for (int i = 0; i < 4; ++i) lying[offset + i] = static_cast<char>((3000 >> (8 * i)) & 0xFF);
    };
    if (lying.compare(at, 4, "PK\x03\x04") == 0 && lying.compare(at + 30, 14, "chrome-headles") == 0) put_size(at + 22);
    if (lying.compare(at, 4, "PK\x01\x02") == 0 && lying.compare(at + 46, 14, "chrome-headles") == 0) put_size(at + 24);
  }
  // With -n gzip stores neither name nor time, so the archive's bytes depend on the tar alone.
  ASSERT_TRUE(testing::run_in(root_.path(), "gzip -nc hostile.tar > hostile.tgz"));
  const std::string hostile_gzip = testing::read_file(root_ / "hostile.tgz");
  // Packages of zeros, a few kilobytes packed: one alone more than the add-on's whole disk use, two that pass it
  // only together.
  const auto zeros = [&](const std::string& name, std::size_t size) {
    testing::write_gzip(root_ / name, TarWriter().file("package/zeros", std::string(size, '\0')).end().bytes());
    return testing::read_file(root_ / name);
  };
  // Three times the 1,000,000 bytes its case allows, so this package fails by itself.
  const std::string zeros_3mb = zeros("zeros.tgz", 3'000'000);
  // Entries whose lengths add up to nothing, each taking a block of the disk: 300 empty folders, 300 empty
  // files, one file 300 folders deep (a GNU long name), and a ZIP of 300 empty folders.
  const auto packed = [&](const std::string& name, const TarWriter& tar) {
    testing::write_gzip(root_ / name, tar.bytes());
    return testing::read_file(root_ / name);
  };
  // These archives hold almost no data, so a limit on file lengths alone would let them through.
  // Counted in blocks they don't fit: with blocks of 4,096 bytes, 300 entries take 1,228,800
  // bytes, more than the 1,000,000 allowed.
  TarWriter folders_tar, files_tar, deep_tar;
  std::string deep = "package";
  for (int i = 0; i < 300; ++i) {
    folders_tar.folder(fmt::format("package/d{}/", i));
    files_tar.file(fmt::format("package/f{}", i), "");
    deep += "/a";
    fs::create_directories(root_ / fmt::format("hollow/chrome-headless-shell-linux64/d{}", i));
  }
  deep += "/f";
  // The path is "package", 300 times "/a" and "/f", 609 characters in all, too long for tar's
  // 100-byte name field. The 'L' record carries it and replaces the short name of the entry that
  // follows. A single entry thus makes 300 folders on its way.
  deep_tar.extended('L', deep).file("package/long", "x");
  const std::string empty_folders = packed("folders.tgz", folders_tar.end());
  const std::string empty_files = packed("files.tgz", files_tar.end());
  const std::string deep_path = packed("deep.tgz", deep_tar.end());
  write_file(root_ / "hollow/chrome-headless-shell-linux64/chrome-headless-shell", "");
  ASSERT_TRUE(testing::run_in(root_ / "hollow", "zip -qr ../hollow.zip chrome-headless-shell-linux64"));
  const std::string hollow = testing::read_file(root_ / "hollow.zip");
  // Either package fits into 1,000,000 bytes, but 600,000 twice is 1,200,000. The error has to
  // name the second one, which shows that the allowance carries over from part to part.
  const std::string zeros_a = zeros("zeros-a.tgz", 600'000);
  const std::string zeros_b = zeros("zeros-b.tgz", 600'000);

  // A part that is more than its pinned size: sent until the peer goes (at most 256 MiB, the count kept), or
  // announced as 3 GiB and then held open until the test ends.
  const std::string helper = files_["helper-1.0.0.tgz"];
  // Held by shared pointers because the server's thread may still be inside an answer when the
  // test ends.
  const auto sent = std::make_shared<std::atomic<std::uint64_t>>(0);
  const auto released = std::make_shared<std::atomic<bool>>(false);
  // With no Content-Length the body ends when the connection closes, so the client can notice the
  // excess only by counting what arrives.
  const auto endless = [sent](ScriptedHttpServer::Connection& connection) {
    if (!connection.send("HTTP/1.1 200 X\r\nConnection: close\r\n\r\n")) return;
    const std::string piece(1 << 16, '\0');
    while (*sent < (256u << 20) && connection.send(piece)) *sent += piece.size();
    connection.close();
  };
  // The bytes sent are the correct ones; only the announced 3 GiB is wrong. The connection stays
  // open for up to 5 seconds (500 waits of 10 ms), so a client that waited for the rest would end
  // with a different sentence than the expected one.
  const auto announced = [released, helper](ScriptedHttpServer::Connection& connection) {
    connection.send(fmt::format("HTTP/1.1 200 X\r\nContent-Length: 3221225472\r\n\r\n{}", helper));
    for (int i = 0; i < 500 && !*released; ++i) connection.pause(std::chrono::milliseconds(10));
    connection.close();
  };
  const std::string larger = fmt::format(
      "The graphics renderer's download of helper-1.0.0.tgz was larger than its pinned size ({} bytes), so nothing was "
      "installed.",
      helper.size());

  // A case alters the server's answer, the manifest or neither more than it needs: `answer` goes
  // with the name in `served`, and `change` edits the manifest's JSON. `ending` is for sentences
  // with the network library's own wording in the middle, which the test doesn't fix.
  struct Case {
    std::string what;
    std::string served;  // a part's name, when it is served otherwise
    Answer answer;
    std::function<void(Object&)> change;
    std::string message;
    std::string ending = {};  // when given, `message` is how the sentence starts and this how it ends
  };
  // Returns a reference into the manifest's JSON, so setting a value there edits the manifest
  // itself. The key must exist, as there is no check for a missing one.
  auto in = [](Object& root, std::string_view key) -> Object& { return *root.find(key)->as_object(); };
  // The last package served as the file, in an add-on whose whole disk use is a megabyte.
  auto last_package_in_a_megabyte = [&](std::string name, const std::string& bytes) {
    // The name is copied because the parameter is gone by the time the case runs. The bytes stay a
    // reference, so callers must pass a string that lives as long as the table.
    return [&, name](Object& r) {
      point_at(*(*r.find("packages")->as_array())[2].as_object(), name, bytes);
      r.set("disk_bytes", Json(1'000'000));
    };
  };
  const std::vector<Case> cases = {
      {"404",
       "helper-1.0.0.tgz",
       [](auto& c) { c.reply(404, "gone"); },
       {},
       "The graphics renderer didn't download: helper-1.0.0.tgz (HTTP 404). Nothing was installed."},
      {"connection dropped",
       std::string(kNodeFile),
       half_then_close(std::string(kNodeFile)),
       {},
       "The graphics renderer's download of node-v22-test.tar.gz was cut short (the connection was lost), so nothing "
       "was installed. Try again."},
      {"one byte short",
       std::string(kChromeFile),
       serving(chrome.substr(0, chrome.size() - 1)),
       {},
       fmt::format("The graphics renderer's download of {} was cut short ({} of {} bytes), so nothing was installed.",
                   kChromeFile, chrome.size() - 1, chrome.size())},
      {"a body past its pinned size, of no announced length", "helper-1.0.0.tgz", endless, {}, larger},
      {"a length past its pinned size, announced", "helper-1.0.0.tgz", announced, {}, larger},
      {"a changed byte",
       "dep-2.0.0.tgz",
       serving(changed),
       {},
       "dep-2.0.0.tgz didn't match its pinned checksum, so nothing was installed."},
      {"another integrity",
       "",
       {},
       [&](Object& r) {
         (*r.find("packages")->as_array())[1].as_object()->set("integrity",
                                                               Json("sha512-" + std::string(86, 'B') + "=="));
       },
       "helper-1.0.0.tgz didn't match its lockfile integrity, so nothing was installed."},
      {"an archive that leaves its folder",
       "",
       {},
       [&](Object& r) { point_at(*(*r.find("packages")->as_array())[2].as_object(), "hostile.tgz", hostile_gzip); },
       "hostile.tgz has an entry named \"package/../../evil\", outside the folder it unpacks into, so nothing was "
       "installed"},
      {"Node without a kept file",
       "",
       {},
       [&](Object& r) {
         // The archive has bin/node but no bin/corepack. A kept file that is missing must fail the
         // install and not be skipped.
         in(r, "node_archive").set("keep", Json(Array{Json("bin/node"), Json("bin/corepack")}));
       },
       "node-v22-test.tar.gz has no bin/corepack, so nothing was installed"},
      {"Node as a zip",
       "",
       {},
       [&](Object& r) { in(r, "node_archive").set("url", Json(server_.url("/node-v22-test.zip"))); },
       "node-v22-test.zip: Node comes as a zip only on Windows"},
      {"Chrome without its folder",
       "",
       {},
       [&](Object& r) { in(r, "chrome_archive").set("folder", Json("chrome-linux64")); },
       "chrome-headless-shell-linux64.zip has no chrome-linux64 folder, so nothing was installed"},
      {"a ZIP that unpacks to more than the whole add-on takes",
       "",
       {},
       [&](Object& r) {
         // This ZIP declares its 32 MiB truthfully, so its listing alone is past the limit. The
         // lying one further down declares 3,000 bytes and has to be caught while its data is
         // unpacked.
         point_at(in(r, "chrome_archive"), "bomb.zip", bomb);
         r.set("disk_bytes", Json(1'000'000));
       },
       "bomb.zip unpacks to more than an add-on part should, so nothing was installed"},
      {"a package that unpacks to more than the whole add-on takes",
       "",
       {},
       [&](Object& r) {
         point_at(*(*r.find("packages")->as_array())[2].as_object(), "zeros.tgz", zeros_3mb);
         r.set("disk_bytes", Json(1'000'000));
       },
       "zeros.tgz unpacks to more than an add-on part should, so nothing was installed"},
      {"two packages that together unpack to more than the whole add-on takes",
       "",
       {},
       [&](Object& r) {
         point_at(*(*r.find("packages")->as_array())[1].as_object(), "zeros-a.tgz", zeros_a);
         point_at(*(*r.find("packages")->as_array())[2].as_object(), "zeros-b.tgz", zeros_b);
         r.set("disk_bytes", Json(1'000'000));
       },
       "zeros-b.tgz unpacks to more than an add-on part should, so nothing was installed"},
      {"a package of empty folders past the whole add-on's disk use",
       "",
       {},
       last_package_in_a_megabyte("folders.tgz", empty_folders),
       "folders.tgz unpacks to more than an add-on part should, so nothing was installed"},
      {"a package of empty files past the whole add-on's disk use",
       "",
       {},
       last_package_in_a_megabyte("files.tgz", empty_files),
       "files.tgz unpacks to more than an add-on part should, so nothing was installed"},
      {"a package whose one path makes folders past the whole add-on's disk use",
       "",
       {},
       last_package_in_a_megabyte("deep.tgz", deep_path),
       "deep.tgz unpacks to more than an add-on part should, so nothing was installed"},
      {"a ZIP of empty folders past the whole add-on's disk use",
       "",
       {},
       [&](Object& r) {
         point_at(in(r, "chrome_archive"), "hollow.zip", hollow);
         r.set("disk_bytes", Json(1'000'000));
       },
       "hollow.zip unpacks to more than an add-on part should, so nothing was installed"},
      {"a ZIP whose data outgrows its listing",
       "",
       {},
       [&](Object& r) { point_at(in(r, "chrome_archive"), "lying.zip", lying); },
       "lying.zip unpacks to more than an add-on part should, so nothing was installed"},
      {"a 404 with a page longer than the part",
       "helper-1.0.0.tgz",
       [helper](auto& c) { c.reply(404, std::string(helper.size() + 4096, 'n')); },
       {},
       "The graphics renderer didn't download: helper-1.0.0.tgz (HTTP 404). Nothing was installed."},
      // What comes where the next answer on the kept-alive connection should start is no answer: bytes the
      // server sent past the end it announced for the last one.
      {"more than the last answer announced on a kept-alive connection",
       "dep-2.0.0.tgz",
       [](auto& c) { c.send(std::string(300'000, 'e')); },
       {},
       "The graphics renderer didn't download: dep-2.0.0.tgz (The server sent more than it announced). Nothing was "
       "installed."},
      {"a redirect to an unreachable server",
       "helper-1.0.0.tgz",
       [nobody](auto& c) { c.reply(302, "", fmt::format("Location: http://127.0.0.1:{}/helper.tgz\r\n", nobody)); },
       {},
       fmt::format("The graphics renderer didn't download: 127.0.0.1:{} couldn't be reached (", nobody),
       "). Check the connection and try again; nothing was installed."},
      {"unreachable server",
       "",
       {},
       [&](Object& r) { in(r, "chrome_archive").set("url", Json(fmt::format("http://127.0.0.1:{}/c.zip", nobody))); },
       fmt::format("The graphics renderer didn't download: 127.0.0.1:{} couldn't be reached (", nobody),
       "). Check the connection and try again; nothing was installed."},
      {"an address off loopback",
       "",
       {},
       [&](Object& r) { in(r, "chrome_archive").set("url", Json("https://storage.example/c.zip")); },
       "The graphics renderer didn't download: c.zip (downloads are off in this check run (a loopback address only)). "
       "Nothing was installed."},
  };
  // Node's own bytes under a .zip name: size and SHA-256 still match, so the download passes and
  // the refusal rests on the file name.
  files_["node-v22-test.zip"] = files_[std::string(kNodeFile)];
  files_["hostile.tgz"] = hostile_gzip;
  for (const Case& c : cases) {
    {
      std::lock_guard lock(mutex_);
      // Otherwise the previous case's answer would still be served and could hide what this case
      // changes. Files added by point_at may stay, as they have names of their own.
      answers_.clear();
    }
    if (c.answer) answer(c.served, c.answer);
    const Manifest pinned = manifest(c.change);
    InstallWatch watch(pinned.download_bytes());
    auto installed = store(pinned).install(watch);
    // Stops the whole test: a successful install would have replaced the old add-on that the
    // remaining cases are compared with.
    ASSERT_FALSE(installed) << c.what;
    if (c.ending.empty()) {
      EXPECT_EQ(installed.error(), c.message) << c.what;
    } else {
      EXPECT_TRUE(installed.error().starts_with(c.message) && installed.error().ends_with(c.ending))
          << installed.error();
    }
    expect_old_addon_whole(c.what);
  }
  *released = true;
  // The endless body was stopped at its first pieces, not taken in whole (what was sent before the peer went
  // is what the sockets buffer).
  EXPECT_LT(*sent, 64u << 20);
  // The folders above the add-on are where the climbing entry could have landed, outside what the
  // check of the old add-on lists.
  EXPECT_FALSE(fs::exists(root_ / "evil"));
  EXPECT_FALSE(fs::exists(root_ / "support/evil"));
}

TEST_F(AddOnInstall, ADropRuleThatLeavesTheAddOnIsRefusedBeforeAnyDownload) {
  // A manifest made in the program, not read: the install holds its rules to the reader's check itself.
  write_file(root_ / "support/settings.json", "{}");
  // With the prefix "settings", ".." would delete the settings.json written above, beside the
  // add-on. "hyperframes/../.." leads to the same folder though it starts inside the add-on, so
  // looking at the first component is not enough. "/tmp" is absolute and would replace the
  // add-on's path when joined to it.
  for (const std::string folder : {"..", "../..", "/tmp", "hyperframes/../.."}) {
    Manifest pinned = manifest();
    pinned.dropped = {Dropped{folder, "settings", ""}};
    InstallWatch watch(pinned.download_bytes());
    auto installed = store(pinned).install(watch);
    ASSERT_FALSE(installed) << folder;
    EXPECT_EQ(installed.error(), fmt::format("the add-on's manifest: \"{}\" isn't a folder inside the add-on", folder));
  }
  // No request at all shows that the rules are checked before the first download, not when they
  // are applied.
  EXPECT_TRUE(server_.requests().empty());
  EXPECT_TRUE(fs::exists(root_ / "support/settings.json"));
  // The check that follows accepts nothing but the add-on in this folder, so the test's own file
  // has to go first.
  fs::remove(root_ / "support/settings.json");
  expect_old_addon_whole("after the rules");
}

TEST_F(AddOnInstall, TheStandardStoreAndThePrivacySwitchRefuseBeforeAnyDownload) {
  const Manifest pinned = manifest();
  // This store is used without after_yes, so it has the standard download, which refuses. The
  // sentence names the Node archive because that is the first part asked for.
  AddonStore standard = AddonStore::standard();
  standard.folder = folder();
  standard.manifest = pinned;
  InstallWatch watch(pinned.download_bytes());
  EXPECT_EQ(standard.install(watch).error(),
            "The graphics renderer didn't download: node-v22-test.tar.gz (the graphics renderer isn't downloaded). "
            "Nothing was installed.");

  // This time the store is the agreed one, so the refusal comes from the switch alone.
  ASSERT_TRUE(
      online::write_file(root_ / "privacy", online::Switches::defaults().with(online::Online::renderer, false)));
  online::follow_file(online::file_in(root_ / "privacy"));
  EXPECT_EQ(store(pinned).install(watch).error(),
            "The graphics renderer didn't download: node-v22-test.tar.gz (The renderer download is off in Privacy "
            "settings). Nothing was installed.");
  EXPECT_TRUE(server_.requests().empty());
  expect_old_addon_whole("refused");

  Manifest later = pinned;
  // The privacy switch is still off here, yet the sentence is about the offer, so that check comes
  // before any download is tried.
  later.offered = false;
  EXPECT_EQ(store(later).install(watch).error(), "the graphics renderer isn't offered on this computer");
  expect_old_addon_whole("not offered");
}

TEST_F(AddOnInstall, ACancelWhileTheThirdPartDownloadsStopsItBeforeAnythingIsUnpacked) {
  // Shared with the server's thread, which may still be in its wait when the test's frame is gone.
  const auto released = std::make_shared<std::atomic<bool>>(false);
  // Sends half of the part and then holds the connection open, which keeps the install inside this
  // download until the test cancels it. Without a release the wait ends after about 5 seconds.
  answer("helper-1.0.0.tgz", [this, released](ScriptedHttpServer::Connection& connection) {
    const std::string& bytes = files_["helper-1.0.0.tgz"];
    connection.send(fmt::format("HTTP/1.1 200 X\r\nContent-Length: {}\r\n\r\n{}", bytes.size(),
                                std::string_view(bytes).substr(0, bytes.size() / 2)));
    for (int i = 0; i < 500 && !*released; ++i) connection.pause(std::chrono::milliseconds(10));
    connection.close();
  });
  const Manifest pinned = manifest();
  InstallWatch watch(pinned.download_bytes());
  // Starts as a failure with its own text, so an install that never ran can't be taken for a
  // cancelled one.
  Result<Installed, std::string> outcome = unexpected(std::string("not run"));
  // install blocks until it is done, so it runs on a second thread while this one watches its
  // progress and cancels.
  std::thread installing([&] { outcome = store(pinned).install(watch); });
  // The helper is the third download. Once progress passes the sizes of the first two, part of its
  // body has arrived and the cancel falls in the middle of a transfer.
  const std::uint64_t first_two = pinned.parts[0].size + pinned.parts[1].size;
  for (int i = 0; i < 500 && watch.progress().first <= first_two; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_GT(watch.progress().first, first_two);
  watch.cancel();
  // The outcome is written by the other thread and must not be read before the join. The server is
  // released only afterwards, so its closing the connection can't be mistaken for the cancel.
  installing.join();
  *released = true;
  ASSERT_FALSE(outcome);
  EXPECT_EQ(outcome.error(), "The download was cancelled.");
  // The step never moved past downloading, so no archive was opened, and the three requests show
  // that the two remaining parts were not asked for.
  EXPECT_EQ(watch.step(), InstallStep::downloading);
  EXPECT_EQ(server_.requests().size(), 3u);
  expect_old_addon_whole("cancelled");
}

// The kind of failure is recognised from the text of the error. A host that can't be reached is
// named by its host, while a lost connection or an HTTP status names the part's file.
TEST(AddOnDownloads, FailuresBecomeTheirFamilysSentence) {
  Part part;
  part.url = "https://nodejs.example/dist/v22/node.tar.gz";
  struct Case {
    std::string text;
    std::string sentence;
  };
  const std::string lost =
      "The graphics renderer's download of node.tar.gz was cut short (the connection was lost), so nothing was "
      "installed. Try again.";
  const Case cases[] = {
      {"The download was cancelled.", "The download was cancelled."},
      {"The network connection was lost.", lost},
      {"Recv failure: Connection reset by peer", lost},
      {"transfer closed with 120 bytes remaining to read", lost},
      {"The request timed out.",
       "The graphics renderer didn't download: nodejs.example couldn't be reached (The request "
       "timed out). Check the connection and try again; nothing was installed."},
      {"Could not resolve host: nodejs.example",
       "The graphics renderer didn't download: nodejs.example couldn't be "
       "reached (Could not resolve host: nodejs.example). Check the connection "
       "and try again; nothing was installed."},
      {"HTTP 500...", "The graphics renderer didn't download: node.tar.gz (HTTP 500). Nothing was installed."},
  };
  // No address is passed, so the host comes from the part's own URL. The "HTTP 500..." case also
  // shows trailing dots being removed before the text is put in brackets.
  for (const Case& c : cases) EXPECT_EQ(download_failure(c.text, part), c.sentence) << c.text;
  // Without a scheme there is no host to cut out, so the whole text is named instead of an empty
  // host.
  part.url = "no-scheme";
  EXPECT_EQ(download_failure("Offline", part),
            "The graphics renderer didn't download: no-scheme couldn't be reached "
            "(Offline). Check the connection and try again; nothing was installed.");
}

TEST(AddOnDownloads, DigestsOfAFile) {
  ScratchFolder folder{"addon-digests"};
  // "abc" is the standard test message for SHA-2, so both expected digests are published values
  // and don't depend on this code.
  write_file(folder / "abc", "abc");
  auto digested = digests(folder / "abc");
  ASSERT_TRUE(digested);
  EXPECT_EQ(digested->sha256, "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  EXPECT_EQ(base64(std::string_view(reinterpret_cast<const char*>(digested->sha512.data()), 64)),
            "3a81oZNherrMQXNJriBBMRLm+k6JqX6iCp7u5ktV05ohkpkqJ0/BqDa6PCOj/uu9RU1EI2Q86A4qmslPpUyknw==");
  // A file that can't be opened must be an error; the digests of empty input would look like a
  // valid result.
  EXPECT_FALSE(digests(folder / "absent"));
}

}  // namespace
}  // namespace corvelin::graphics_cache::addon
