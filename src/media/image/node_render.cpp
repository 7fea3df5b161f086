#include "media/image/frame.h"
#include "media/image/opaque_cover.h"

namespace corvelin::image {

Tex Frame::render_node(const Image& image, const Rect& d) {
  const auto fused = [&](Expr e) {
    const Tex t = texture_over(d);
    fused_into(t, TextureFormat::rgba16f, std::move(e));
    return t;
  };
  if (const auto* kernel = image.as<Node::Kernel>()) {
    if (context_.fuse() && fusable(image.node())) return fused(fuse_node(image, d));
    return pixel(*kernel, d);
  }
  if (const auto* over = image.as<Node::Over>()) {
    if (context_.fuse()) return fused(fuse_node(image, d));
    if (opaque_within(over->top, d)) return pass(d, op_number(Op::read), {view(over->top, d)});
    return pass(d, op_number(Op::source_over), {view(over->top, d), view(over->bottom, d)});
  }
  if (const auto* intermediate = image.as<Node::Intermediate>()) {
    if (intermediate->kept != nullptr) return render_kept(*intermediate, d);
    if (context_.fuse()) return fused(fuse(intermediate->child, d));
    return pass(d, op_number(Op::read), {view(intermediate->child, d)});
  }
  if (const auto* blur = image.as<Node::Blur>()) return render_blur(*blur, d);
  const Tex t = texture_over(d);
  pass_into(t, TextureFormat::rgba16f, op_number(Op::read), {view(image, d)});
  return t;
}

Tex Frame::render_kept(const Node::Intermediate& intermediate, const Rect& d) {
  // Float texels, so that reading the kept drawing gives the very values the child computed in place gives.
  // A dry run learns every pass a frame may need, so it never takes a kept texture.
  const auto drawn = [&] {
    const Tex t = texture_over(d, TextureFormat::rgba32f);
    if (context_.fuse()) {
      fused_into(t, TextureFormat::rgba32f, fuse(intermediate.child, d));
    } else {
      pass_into(t, TextureFormat::rgba32f, op_number(Op::read), {view(intermediate.child, d)});
    }
    return t;
  };
  if (dry_run_) return drawn();
  if (std::optional<Tex> held = kept_for(intermediate.kept, d)) return *held;
  const Tex made = drawn();
  keep(intermediate.kept, d, made);
  return made;
}

}  // namespace corvelin::image
