#pragma once
// For tests: tar streams written header by header (hostile ones included), gzip and zip files of them, a
// renderer add-on laid out on disk, and environment variables set for one scope.

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>

#include <fmt/format.h>

namespace corvelin::graphics_cache::addon::testing {

class ScopedVariable {
 public:
  ScopedVariable(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value)
      ::setenv(name, value, 1);
    else
      ::unsetenv(name);
  }
  ~ScopedVariable() {
    if (old_)
      ::setenv(name_, old_->c_str(), 1);
    else
      ::unsetenv(name_);
  }
  ScopedVariable(const ScopedVariable&) = delete;
  ScopedVariable& operator=(const ScopedVariable&) = delete;

 private:
  const char* name_;
  std::optional<std::string> old_;
};

// One ustar header as GNU tar writes it; every field can be overridden to make a hostile one.
struct TarHeader {
  std::string name = {};
  std::uint64_t size = 0;
  char type = '0';
  std::string mode = "0000644";
  std::string prefix = {};
  std::optional<std::string> size_field = {};  // in place of the octal size (base-256 bytes, say)
  std::optional<std::string> checksum_field = {};
  bool signed_checksum = false;  // summed over signed bytes, as some old writers did
  std::string magic = std::string(
      "ustar\0"
      "00",
      8);
};

// A tar stream made in memory.
class TarWriter {
 public:
  TarWriter& header(const TarHeader& h) {
    std::string block(512, '\0');
    auto put = [&](std::size_t at, std::string_view text) { block.replace(at, text.size(), text); };
    put(0, h.name.substr(0, 100));
    put(100, h.mode);
    put(108, "0000000");
    put(116, "0000000");
    put(124, h.size_field ? *h.size_field : fmt::format("{:011o}", h.size));
    put(136, "00000000000");
    block[156] = h.type;
    put(257, h.magic);
    put(345, h.prefix.substr(0, 155));
    if (h.checksum_field) {
      put(148, *h.checksum_field);
    } else {
      block.replace(148, 8, 8, ' ');
      long sum = 0;
      for (char c : block)
        sum += h.signed_checksum ? static_cast<long>(static_cast<signed char>(c)) : static_cast<unsigned char>(c);
      put(148, fmt::format("{:06o}", sum));
      block[154] = '\0';
      block[155] = ' ';
    }
    bytes_ += block;
    return *this;
  }
  // The data of the entry whose header came last, padded to the block.
  TarWriter& data(std::string_view bytes) {
    bytes_ += bytes;
    bytes_.append((512 - bytes.size() % 512) % 512, '\0');
    return *this;
  }
  TarWriter& file(const std::string& name, std::string_view content, std::string mode = "0000644") {
    header({.name = name, .size = content.size(), .mode = std::move(mode)});
    return data(content);
  }
  TarWriter& folder(const std::string& name) { return header({.name = name, .type = '5', .mode = "0000755"}); }
  // An extended header ("L" GNU long name, "x" pax, "g" global pax) with its data.
  TarWriter& extended(char type, std::string_view content) {
    header({.name = "././@LongLink", .size = content.size(), .type = type});
    return data(content);
  }
  TarWriter& end() {
    bytes_.append(1024, '\0');
    return *this;
  }
  const std::string& bytes() const { return bytes_; }

 private:
  std::string bytes_;
};

// "{length} {key}={value}\n" with the length counting itself.
inline std::string pax_record(std::string_view key, std::string_view value) {
  const std::size_t body = key.size() + value.size() + 3;
  std::size_t length = body + 1;
  while (std::to_string(length).size() + body != length) ++length;
  return fmt::format("{} {}={}\n", length, key, value);
}

inline void write_file(const std::filesystem::path& path, std::string_view bytes) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Runs a shell command line in the folder; whether it exited 0.
inline bool run_in(const std::filesystem::path& folder, const std::string& command) {
  return std::system(fmt::format("cd '{}' && {}", folder.string(), command).c_str()) == 0;
}

// The bytes gzip-compressed into the file.
inline void write_gzip(const std::filesystem::path& path, std::string_view bytes) {
  const std::filesystem::path plain = path.string() + ".plain";
  write_file(plain, bytes);
  std::system(fmt::format("gzip -nc '{}' > '{}'", plain.string(), path.string()).c_str());
  std::filesystem::remove(plain);
}

// A complete add-on as the renderer lookup wants it, with the package at `version`.
inline void lay_out_addon(const std::filesystem::path& folder, std::string_view version = "0.9.39") {
  write_file(folder / "node/bin/node", "#!/bin/sh\n");
  write_file(folder / "hyperframes/node_modules/hyperframes/package.json",
             fmt::format(R"({{"name": "hyperframes", "version": "{}"}})", version));
  write_file(folder / "hyperframes/node_modules/hyperframes/bin/hyperframes.mjs", "");
  write_file(folder / "chrome/chrome-headless-shell-linux64/chrome-headless-shell", "");
}

}  // namespace corvelin::graphics_cache::addon::testing
