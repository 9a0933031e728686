#include "overlay/ass_renderer.h"

#include <algorithm>
#include <cstdint>
#include <stdexcept>

extern "C" {
#include <ass/ass.h>
}

namespace overlay {

namespace {

// libass reports font look-ups and script oddities; the engine prints nothing.
void Silence(int, const char*, va_list, void*) {}

// The pixels blended so far, as inclusive bounds; empty while right < left.
struct Bounds {
  int left = 0;
  int top = 0;
  int right = -1;
  int bottom = -1;
  void Add(int x, int y) {
    if (right < left) {
      left = right = x;
      top = bottom = y;
      return;
    }
    left = std::min(left, x);
    right = std::max(right, x);
    top = std::min(top, y);
    bottom = std::max(bottom, y);
  }
};

// Blends one libass glyph bitmap of one colour into a 24- or 32-bit picture, clipped to it.
// The colour is 0xRRGGBBAA with AA its transparency; each bitmap byte is a coverage 0..255.
// Integer arithmetic throughout, so the same bitmap gives the same pixels on every machine.
void Blend(platform::Picture& picture, const ASS_Image& image, Bounds& blended) {
  const int red = static_cast<int>((image.color >> 24) & 0xFF);
  const int green = static_cast<int>((image.color >> 16) & 0xFF);
  const int blue = static_cast<int>((image.color >> 8) & 0xFF);
  const int opacity = 255 - static_cast<int>(image.color & 0xFF);
  const int step = picture.bytesPerPixel();
  const int left = std::max(image.dst_x, 0);
  const int top = std::max(image.dst_y, 0);
  const int right = std::min(image.dst_x + image.w, picture.width());
  const int bottom = std::min(image.dst_y + image.h, picture.height());
  for (int y = top; y < bottom; ++y) {
    const unsigned char* coverage = image.bitmap + static_cast<std::ptrdiff_t>(y - image.dst_y) * image.stride;
    std::uint8_t* row = picture.row(y);
    for (int x = left; x < right; ++x) {
      // 255 * 255 / 255: alpha stays within 0..255.
      const int alpha = (coverage[x - image.dst_x] * opacity + 127) / 255;
      if (alpha == 0) continue;
      std::uint8_t* pixel = row + x * step;
      pixel[0] = static_cast<std::uint8_t>((blue * alpha + pixel[0] * (255 - alpha) + 127) / 255);
      pixel[1] = static_cast<std::uint8_t>((green * alpha + pixel[1] * (255 - alpha) + 127) / 255);
      pixel[2] = static_cast<std::uint8_t>((red * alpha + pixel[2] * (255 - alpha) + 127) / 255);
      blended.Add(x, y);
    }
  }
}

}  // namespace

AssRenderer::AssRenderer() {
  library_ = ass_library_init();
  if (!library_) throw std::runtime_error("the text renderer (libass) could not start");
  ass_set_message_cb(library_, &Silence, nullptr);
  renderer_ = ass_renderer_init(library_);
  if (!renderer_) {
    ass_library_done(library_);
    throw std::runtime_error("the text renderer (libass) could not start");
  }
  // Complex shaping (HarfBuzz) joins Arabic letters and orders right-to-left runs; fonts come
  // from fontconfig, a font that has a missing character standing in for it.
  ass_set_shaper(renderer_, ASS_SHAPING_COMPLEX);
  ass_set_fonts(renderer_, nullptr, kDefaultFontFamily, ASS_FONTPROVIDER_FONTCONFIG, nullptr, 1);
}

AssRenderer::~AssRenderer() {
  ass_renderer_done(renderer_);
  ass_library_done(library_);
}

void AssRenderer::TrackDeleter::operator()(ass_track* track) const { ass_free_track(track); }

AssRenderer::Track AssRenderer::NewTrack() {
  Track track(ass_new_track(library_));
  if (!track) throw std::bad_alloc();
  return track;
}

std::optional<Box> AssRenderer::Draw(platform::Picture& picture, ass_track* track, long long now) {
  if (picture.depth() != 24 && picture.depth() != 32) {
    throw std::invalid_argument("text is drawn into 24- or 32-bit pictures only");
  }
  if (picture.empty()) return std::nullopt;
  ass_set_frame_size(renderer_, picture.width(), picture.height());
  ass_set_storage_size(renderer_, picture.width(), picture.height());
  Bounds blended;
  for (const ASS_Image* image = ass_render_frame(renderer_, track, now, nullptr); image; image = image->next) {
    if (image->w > 0 && image->h > 0) Blend(picture, *image, blended);
  }
  if (blended.right < blended.left) return std::nullopt;
  return Box{blended.left, blended.top, blended.right - blended.left + 1, blended.bottom - blended.top + 1};
}

}  // namespace overlay
