#pragma once
// The application's pictures by path, decoded once and kept until removed, and the copies made of
// pictures to draw them at the sizes they are shown at.
//
// A path's entry is loading, loaded or failed. Asking for a path the first time starts decoding it on
// the background pool; whoever asked hears when it ends (a window then draws again). `remove` takes an
// entry out (a project closing releases its thumbnails); beyond a byte budget of loaded pictures the one
// asked for longest ago leaves on its own too, and is decoded again when next asked for. Copies made for
// drawing are kept per picture, a few sizes each, until `drop_image` or `remove` frees them (views hand
// back pictures they have replaced, and the next frame drops them).

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/result.h"
#include "ui/image/image.h"

namespace corvelin::ui {

class Dispatcher;

enum class ImageState { loading, loaded, failed };

struct ImageEntry {
  ImageState state = ImageState::loading;
  SharedImage image;  // when loaded
  std::string error;  // when failed
};

// A picture scaled for drawing: premultiplied pixels, row after row.
struct ScaledImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> pixels;
};

class ImageCache {
 public:
  using Decoder = std::function<Result<SharedImage, std::string>(const std::string& path)>;

  // The pixels of the loaded pictures kept at most: a few hundred thumbnails and posters.
  static constexpr std::uint64_t kMostBytes = std::uint64_t{512} << 20;

  // The application's cache, decoding files.
  static ImageCache& shared();

  explicit ImageCache(Decoder decoder = decode_image_file, std::uint64_t most_bytes = kMostBytes);
  ~ImageCache();
  ImageCache(const ImageCache&) = delete;
  ImageCache& operator=(const ImageCache&) = delete;

  // The path's entry. The first request starts the decoding: on the dispatcher's pool when one is given,
  // else at once on the caller's thread. While it decodes, each requester that gives a `waiter` (one
  // callback per waiter key, such as a window) has its callback run on the main thread when it ends.
  ImageEntry request(const std::string& path, Dispatcher* dispatcher = nullptr, const void* waiter = nullptr,
                     std::function<void()> done = {});
  // The entry, without starting anything.
  std::optional<ImageEntry> find(const std::string& path) const;

  // Takes the path's entry out and runs its release: the copies made to draw its picture are freed; a
  // decoding still running ends into nothing. False when there was no entry.
  bool remove(const std::string& path);

  // Frees the copies made to draw the picture. Fails when none is held.
  Result<void, std::string> drop_image(const SharedImage& image);

  // The picture scaled to width × height pixels (smoothly), made once per size; a picture keeps copies
  // at its last few sizes. Nothing for sizes outside 1..Image::kMaxSide.
  std::shared_ptr<const ScaledImage> scaled(const SharedImage& image, int width, int height);

  // The bytes of the loaded pictures' pixels (copies for drawing not counted).
  std::uint64_t bytes() const;

  // How many pictures are still decoding.
  std::size_t decoding() const;

 private:
  struct State;
  struct Job;

  std::shared_ptr<State> state_;
};

}  // namespace corvelin::ui
