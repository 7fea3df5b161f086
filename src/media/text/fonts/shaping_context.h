#pragma once
// The calling thread's HarfBuzz state: a reusable buffer and small caches of faces and fonts, so that shaping
// and measuring many texts with a few fonts creates each face once. Never shared between threads.

#include <hb.h>

namespace corvelin::text {

struct Font;

namespace shaping_context {

// The thread's HarfBuzz font for the face with its full axis settings at the default scale (positions in font
// units); nullptr when the face cannot be read. Valid until the next call on this thread.
hb_font_t* font_for(const Font& font);

// The thread's buffer, cleared.
hb_buffer_t* buffer();

}  // namespace shaping_context
}  // namespace corvelin::text
