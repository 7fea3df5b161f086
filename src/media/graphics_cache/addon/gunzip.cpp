/*
 * Uncompresses an archive by running gzip as a child process and handing its output to the tar
 * reader as a byte stream. open starts the child, read passes its output on, and finish drains the
 * rest and checks the exit status, which is where damage noticed late by gzip comes to light.
 * unpack_gzip_tar runs them in that order.
 */
#include "media/graphics_cache/addon/gunzip.h"

#include <unistd.h>

#include <array>
#include <cerrno>

#include <fmt/format.h>

#include "media/io/ffmpeg/child_process.h"

namespace corvelin::graphics_cache::addon {

Result<Gunzip, std::string> Gunzip::open(const std::filesystem::path& archive) {
  av::ChildStreams streams;
  streams.input = false;
  streams.error = false;
  streams.discard_error = true;
  auto child = av::ChildProcess::spawn("/usr/bin/gzip", {"-dc", archive.string()}, std::move(streams));
  if (!child) return unexpected(fmt::format("gzip didn't start: {}", child.error()));
  auto owned = std::make_unique<av::ChildProcess>(std::move(*child));
  if (owned->output().get() < 0) return unexpected(std::string("gzip gave no output"));
  return Gunzip(std::move(owned));
}

Gunzip::Gunzip(std::unique_ptr<av::ChildProcess> child) : child_(std::move(child)) {}
Gunzip::Gunzip(Gunzip&&) noexcept = default;
Gunzip& Gunzip::operator=(Gunzip&&) noexcept = default;
Gunzip::~Gunzip() = default;

Result<std::size_t, std::error_code> Gunzip::read(std::span<char> into) {
  // After finish there is no child, and reading then gives the end of the stream.
  if (!child_ || child_->output().get() < 0) return std::size_t{0};
  for (;;) {
    const ssize_t n = ::read(child_->output().get(), into.data(), into.size());
    if (n >= 0) return static_cast<std::size_t>(n);
    if (errno != EINTR) return unexpected(std::error_code(errno, std::generic_category()));
  }
}

Result<void, std::string> Gunzip::finish(std::string_view label) {
  std::array<char, 1 << 16> rest;
  // Drains before waiting: with the pipe full and nobody reading, gzip would block on its write
  // and never exit. A read error just ends the loop.
  for (;;) {
    auto got = read(rest);
    if (!got || *got == 0) break;
  }
  auto damaged = [&] { return unexpected(fmt::format("{} is damaged (it doesn't uncompress)", label)); };
  if (!child_) return damaged();
  auto status = child_->wait();
  child_.reset();
  if (!status || !status->success()) return damaged();
  return {};
}

Result<void, std::string> unpack_gzip_tar(const std::filesystem::path& archive, const std::filesystem::path& dest,
                                          std::string_view label, const EntryFilter& filter) {
  Gunzip gunzip = TRY(Gunzip::open(archive));
  auto unpacked = unpack_tar(gunzip, dest, label, kMostTarEntries, kMostTarBytes, filter);
  // Runs even when the tar failed, so the child is still waited for; the tar's error is then
  // reported first, being the more precise one.
  auto finished = gunzip.finish(label);
  if (!unpacked) return unexpected(std::move(unpacked).error());
  return finished;
}

}  // namespace corvelin::graphics_cache::addon
