// Frame optimisation of a GIF document.
#include "gif/optimize.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "gif/gif_exception.h"
#include "gif/gif_image.h"

namespace gif {

namespace {

// Running "Optimizing..." notices: percent = steps done x 100 / (6 x frame count).
class OptimizeProgress {
 public:
  OptimizeProgress(const TGIFImage& image, int frameCount) : image_(image), total_(6 * std::max(frameCount, 1)) {}
  void Start() const { image_.Progress(&image_, ProgressStage::Starting, 0, kProgressOptimizing); }
  void Step() {
    ++done_;
    image_.Progress(&image_, ProgressStage::Running, std::min(100, done_ * 100 / total_), kProgressOptimizing);
  }
  void End(bool succeeded) const {
    image_.Progress(&image_, ProgressStage::Ending, succeeded ? 100 : 0, kProgressOptimizing);
  }

 private:
  const TGIFImage& image_;
  int total_;
  int done_ = 0;
};

bool FrameHolds(const TGIFSubImage& frame, int index) {
  const std::vector<std::uint8_t>& pixels = frame.Pixels();
  return index >= 0 && index <= 255 && std::find(pixels.begin(), pixels.end(), index) != pixels.end();
}

// The colour table entry a frame's pixel index shows, or nothing for an index past the map.
const platform::Rgb* ColourOf(const TGIFColorMap& map, int count, std::uint8_t index) {
  return index < count ? &map.Entry(index) : nullptr;
}

// Finds the transparent index for a frame that has none yet and is about to get its first
// transparent pixel (the caller checked that its active map has room).
int AllocateTransparentIndex(TGIFImage& image, TGIFSubImage& frame) {
  if (!frame.ColorMap().Empty()) return frame.ColorMap().Add(platform::Rgb{0, 0, 0});
  // Frames on the global map share one transparent colour where they can. Another frame's
  // transparent index is only borrowed when it is a valid global entry this frame does not
  // itself show as a colour: otherwise those pixels would vanish with the transparency.
  const TGIFColorMap& global = image.GlobalColorMap();
  for (const TGIFSubImage* other : image.Images()) {
    if (other == &frame || !other->Transparent() || !other->ColorMap().Empty()) continue;
    const int index = other->TransparentIndex();
    if (index >= 0 && index < global.Count() && !FrameHolds(frame, index)) return index;
  }
  return image.GlobalColorMap().Add(platform::Rgb{0, 0, 0});
}

// Takes frame `index` out of the frame list and destroys it.
void DestroyFrame(TGIFImage& image, int index) { image.Images().Delete(index); }

bool IsRemovableExtension(const TGIFExtension* extension) {
  return dynamic_cast<const TGIFCommentExtension*>(extension) != nullptr ||
         dynamic_cast<const TGIFTextExtension*>(extension) != nullptr ||
         dynamic_cast<const TGIFUnknownAppExtension*>(extension) != nullptr;
}

void CompactColorMapsStep(TGIFImage& image, OptimizeProgress& progress) {
  if (!image.GlobalColorMap().Empty()) image.GlobalColorMap().Compact();
  for (TGIFSubImage* frame : image.Images()) {
    if (!frame->ColorMap().Empty()) frame->ColorMap().Compact();
    progress.Step();
  }
}

void MaskUnchangedStep(TGIFImage& image, OptimizeProgress& progress) {
  // From the back: frame i is compared with frame i - 1 before i - 1 itself is masked.
  for (int i = image.FrameCount() - 1; i >= 1; --i) {
    MaskUnchangedPixels(image, i);
    progress.Step();
  }
}

void TrimBordersStep(TGIFImage& image, OptimizeProgress& progress) {
  for (int i = image.FrameCount() - 1; i >= 0; --i) {
    TGIFSubImage& frame = image.Frame(i);
    progress.Step();
    if (frame.Empty() || !frame.Transparent()) continue;
    const TGIFGraphicControlExtension* control = frame.GraphicControlExtension();
    const std::uint16_t delay = control != nullptr ? static_cast<std::uint16_t>(control->Delay()) : 0;
    CropTransparentFrame(frame);
    if (!frame.Empty()) continue;
    // The frame showed nothing new: the picture before it stays on screen for its time too,
    // so the animation keeps its length. (Frame 0 has no frame before it to take the time.)
    if (i > 0 && delay != 0) {
      TGIFSubImage& previous = image.Frame(i - 1);
      TGIFGraphicControlExtension* previousControl = previous.GraphicControlExtension();
      if (previousControl == nullptr)
        previousControl = previous.Extensions().Add(std::make_unique<TGIFGraphicControlExtension>(&previous));
      previousControl->SetDelay(AddDelays(static_cast<std::uint16_t>(previousControl->Delay()), delay));
    }
    DestroyFrame(image, i);
  }
}

void CleanUpStep(TGIFImage& image, OptimizeProgress& progress) {
  for (int i = image.FrameCount() - 1; i >= 0; --i) {
    TGIFSubImage& frame = image.Frame(i);
    TGIFExtensionList& extensions = frame.Extensions();
    for (int e = extensions.Count() - 1; e >= 0; --e) {
      const TGIFExtension* extension = extensions[e];
      const bool loop = dynamic_cast<const TGIFAppExtNSLoop*>(extension) != nullptr;
      // The looping extension means something on the first frame only. There it stays even
      // when the animation has shrunk to one frame: it carries the repeat count chosen.
      if (IsRemovableExtension(extension) || (loop && i != 0)) extensions.Delete(e);
    }
    // A graphic control serves nothing without delay, transparency or user input. A delay
    // is kept on a lone frame too: it is how long the animation lasts.
    TGIFGraphicControlExtension* control = frame.GraphicControlExtension();
    if (control != nullptr && control->Delay() == 0 && !control->Transparent() && !control->UserInput()) {
      extensions.Delete(control);
    }
    progress.Step();
    if (frame.Empty() && extensions.Empty()) DestroyFrame(image, i);
  }
}

}  // namespace

std::uint16_t AddDelays(std::uint16_t delay, std::uint16_t added) {
  return static_cast<std::uint16_t>(std::min<std::uint32_t>(std::uint32_t{delay} + added, 0xFFFF));
}

void DropUnusedTransparency(TGIFImage& image) {
  for (TGIFSubImage* frame : image.Images()) {
    if (!frame->Transparent()) continue;
    if (FrameHolds(*frame, frame->TransparentIndex())) continue;
    if (TGIFGraphicControlExtension* control = frame->GraphicControlExtension(); control != nullptr)
      control->SetTransparent(false);
    frame->SetTransparentField(false);
  }
}

int MaskUnchangedPixels(TGIFImage& image, int index) {
  if (index < 1 || index >= image.FrameCount()) return 0;
  TGIFSubImage& frame = image.Frame(index);
  const TGIFSubImage& previous = image.Frame(index - 1);
  if (frame.Empty() || previous.Empty()) return 0;

  const int left = std::max(frame.Left(), previous.Left());
  const int right = std::min(frame.Left() + frame.Width(), previous.Left() + previous.Width());
  const int top = std::max(frame.Top(), previous.Top());
  const int bottom = std::min(frame.Top() + frame.Height(), previous.Top() + previous.Height());
  if (left >= right || top >= bottom) return 0;

  const bool wasTransparent = frame.Transparent() && frame.TransparentIndex() >= 0;
  int transparent = wasTransparent ? frame.TransparentIndex() : -1;
  if (!wasTransparent) {
    const TGIFColorMap& local = frame.ColorMap();
    const TGIFColorMap& global = image.GlobalColorMap();
    const bool room = !local.Empty() ? local.Count() < TGIFColorMap::kMaxColors
                                     : !global.Empty() && global.Count() < TGIFColorMap::kMaxColors;
    if (!room) return 0;
  }
  const int previousTransparent = previous.Transparent() ? previous.TransparentIndex() : -1;

  // Counts are taken before a transparent colour is appended: a pixel index at or past them
  // names no colour of the frame as it was made.
  const TGIFColorMap& map = frame.ActiveColorMap();
  const TGIFColorMap& previousMap = previous.ActiveColorMap();
  const bool sameMap = &map == &previousMap;
  const int count = map.Count();
  const int previousCount = previousMap.Count();

  int changed = 0;
  for (int y = top; y < bottom; ++y) {
    std::uint8_t* row = frame.Scanline(y - frame.Top()) - frame.Left();
    const std::uint8_t* previousRow = previous.Scanline(y - previous.Top()) - previous.Left();
    for (int x = left; x < right; ++x) {
      const std::uint8_t pixel = row[x];
      const std::uint8_t previousPixel = previousRow[x];
      if (pixel == transparent || previousPixel == previousTransparent) continue;
      bool equal = sameMap && pixel == previousPixel;
      if (!equal) {
        const platform::Rgb* colour = ColourOf(map, count, pixel);
        const platform::Rgb* previousColour = ColourOf(previousMap, previousCount, previousPixel);
        equal = colour != nullptr && previousColour != nullptr && *colour == *previousColour;
      }
      if (!equal) continue;
      if (transparent < 0) transparent = AllocateTransparentIndex(image, frame);
      row[x] = static_cast<std::uint8_t>(transparent);
      ++changed;
    }
  }

  if (!wasTransparent && changed > 0) {
    TGIFGraphicControlExtension* control = frame.GraphicControlExtension();
    // A new extension becomes the frame's graphic control as it is made.
    if (control == nullptr) control = frame.Extensions().Add(std::make_unique<TGIFGraphicControlExtension>(&frame));
    control->SetTransparent(true);
    control->SetTransparentColorIndex(transparent);
  }
  frame.DropCachedPicture();
  return changed;
}

void CropTransparentFrame(TGIFSubImage& frame) {
  if (frame.Empty() || !frame.Transparent()) return;
  const int transparent = frame.TransparentIndex();
  if (transparent < 0) return;

  int left = frame.Width(), right = -1, top = frame.Height(), bottom = -1;
  for (int y = 0; y < frame.Height(); ++y) {
    const std::uint8_t* row = frame.Scanline(y);
    for (int x = 0; x < frame.Width(); ++x) {
      if (row[x] == transparent) continue;
      left = std::min(left, x);
      right = std::max(right, x);
      top = std::min(top, y);
      bottom = std::max(bottom, y);
    }
  }
  if (right < 0) {
    frame.Clear();
    return;
  }
  const int width = right - left + 1;
  const int height = bottom - top + 1;
  if (width == frame.Width() && height == frame.Height()) return;

  std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * height);
  for (int y = 0; y < height; ++y)
    std::copy_n(frame.Scanline(top + y) + left, width, pixels.begin() + static_cast<std::ptrdiff_t>(y) * width);
  frame.SetPixels(static_cast<std::uint16_t>(frame.Left() + left), static_cast<std::uint16_t>(frame.Top() + top),
                  static_cast<std::uint16_t>(width), static_cast<std::uint16_t>(height), std::move(pixels));
}

void OptimizeFrames(TGIFImage& image, OptimizeOptions options) {
  if (image.Empty()) return;
  OptimizeProgress progress(image, image.FrameCount());
  progress.Start();
  try {
    if (options & CompactColorMaps) CompactColorMapsStep(image, progress);
    if (options & CleanUp) DropUnusedTransparency(image);
    if (options & MaskUnchanged) MaskUnchangedStep(image, progress);
    if (options & TrimBorders) TrimBordersStep(image, progress);
    if (options & CleanUp) CleanUpStep(image, progress);
    // Requantize: the frames keep the colours they were reduced to.
  } catch (...) {
    progress.End(false);
    throw;
  }
  progress.End(true);
}

}  // namespace gif
