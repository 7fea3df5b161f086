#pragma once
// Whether one image is built on another: the other's node found anywhere in its tree. Shared subtrees are
// looked at once, so a tree that reuses a node many times costs no more than its distinct nodes.

namespace corvelin::image {

class Image;

bool holds(const Image& image, const Image& part);

}  // namespace corvelin::image
