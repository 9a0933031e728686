/*
 * Builds the animated WebP, APNG or AVIF file of one generation. The constructor fixes the writer
 * options, play count and delay, plus a frame reduction for an APNG with a palette. Add either
 * streams each frame to a writer made on the first frame or, with a size limit, holds every frame.
 * Finish then either completes that writer or runs FitAnimation over the held frames and writes
 * the chosen bytes in one go. A failed write sets broken_, and Add refuses all later frames.
 */
#include "output/animation_file.h"

#include <algorithm>
#include <cmath>

#include "palette/color_reduction.h"
#include "output/animation_options.h"
#include "output/animation_output.h"
#include "output/output_naming.h"
#include "output/tv_wall.h"

namespace output {
namespace {

// The GIF quality whose fixed palette an APNG colour choice names.
GifQuality PaletteOf(ApngColors colors) {
  switch (colors) {
    case ApngColors::Windows256: return GifQuality::Windows256;
    case ApngColors::Netscape216: return GifQuality::Netscape216;
    case ApngColors::GrayScale: return GifQuality::GrayScale;
    case ApngColors::Windows20: return GifQuality::Windows20;
    case ApngColors::Windows4Gray: return GifQuality::Windows4Gray;
    case ApngColors::Monochrome: return GifQuality::Monochrome;
    case ApngColors::TrueColor24: break;
  }
  // TrueColor24, and any value outside the enum, fall to Windows256; the constructor never asks
  // for TrueColor24.
  return GifQuality::Windows256;
}

}  // namespace

std::string AnimationSizeProblem(AnimationFormat format, std::int64_t width, std::int64_t height) {
  const AnimationFormatFacts& facts = FactsOf(format);
  // Both sides must be within the format's limit.
  if (width <= facts.MaxSide && height <= facts.MaxSide) return {};
  return "A picture of " + SizeText(width, height) + " pixels is too large for an " + facts.Name +
         " file, which holds at most " + std::to_string(facts.MaxSide) + " pixels on a side.";
}

int AnimationDelayMs(const std::string& delayText) {
  const double seconds = ReadDelay(delayText).Seconds;
  // Example: "0.25" gives 250 ms. A negative number clamps to 0 and a huge one to kMaxDelayMs.
  return static_cast<int>(std::clamp<std::int64_t>(RoundClamped(seconds * 1000), 0, AnimationWriter::kMaxDelayMs));
}

// A Format that is not one of the animated ones falls back to WebP.
AnimationFile::AnimationFile(const GenerationSettings& settings)
    : options_(WriterOptions(AnimationFormatOf(settings.Format).value_or(AnimationFormat::WebP), settings.Animated,
                             settings.Threads)),
      plays_(PlaysForCycle(settings.Cycle)),
      delayMs_(AnimationDelayMs(settings.DelayText)),
      maxBytes_(settings.MaxBytes) {
  // Only an APNG with a palette gets a reduction; every other choice leaves reduction_ empty.
  if (options_.Format == AnimationFormat::Apng && settings.Animated.Apng != ApngColors::TrueColor24) {
    FrameReduction reduction;
    reduction.Mode = ReductionFor(PaletteOf(settings.Animated.Apng));
    reduction.Dither = settings.Animated.ApngDither ? palette::DitherKind::DitherFloydSteinberg : palette::DitherKind::DitherNone;
    reduction.PaletteBits = palette::kDefaultPaletteBits;
    reduction_ = reduction;
  }
}

AnimationFile::~AnimationFile() { Abort(); }

void AnimationFile::Add(const platform::Picture& picture, const std::string& path, bool mayReplace) {
  if (broken_) throw AnimationError("The animation could not be written");
  platform::Picture reduced;
  const platform::Picture* frame = &picture;
  // A picture of depth 8 is taken as already reduced, for example by a worker using Reduction(),
  // and passes through unchanged.
  if (reduction_ && picture.depth() != 8) {
    reduced = palette::ReducePicture(picture, reduction_->Mode, reduction_->Dither, reduction_->PaletteBits);
    frame = &reduced;
  }
  // Only the first frame's path and mayReplace are kept; later calls' values are ignored.
  if (frames_ == 0) {
    path_ = path;
    mayReplace_ = mayReplace;
  }
  if (maxBytes_ > 0) {
    // Held frames must all match the first frame's size, because the search encodes them as one
    // animation; frames_ + 1 is the 1-based number of the offending frame.
    if (!held_.empty() && (frame->width() != held_.front().width() || frame->height() != held_.front().height()))
      throw AnimationError("Frame " + std::to_string(frames_ + 1) + " is " + SizeText(frame->width(), frame->height()) +
                           " pixels, the animation " + SizeText(held_.front().width(), held_.front().height()));
    // The reduced copy is moved in; an unreduced picture is copied.
    held_.push_back(frame == &reduced ? std::move(reduced) : picture);
    ++frames_;
    return;
  }
  try {
    // The writer is made lazily so that Begin gets the first frame's size.
    if (!writer_) {
      writer_ = MakeAnimationWriter(options_);
      writer_->Begin(frame->width(), frame->height(), plays_, path_, mayReplace_);
    }
    writer_->AddFrame(*frame, delayMs_);
  } catch (...) {
    // The writer aborts itself on any failure: what was written is gone, and so is the file.
    broken_ = true;
    writer_.reset();
    throw;
  }
  // Only frames the writer accepted are counted.
  ++frames_;
}

AnimationFile::Outcome AnimationFile::Finish(const std::function<bool(int done)>& stop) {
  Outcome outcome;
  if (maxBytes_ == 0) {
    // No writer here means no frame was added, or the writer failed and was reset.
    if (!writer_) throw AnimationError("An animation needs at least one frame");
    try {
      outcome.bytes = writer_->Finish();
    } catch (...) {
      broken_ = true;
      writer_.reset();
      throw;
    }
    outcome.written = true;
    return outcome;
  }
  // The search encodes all held frames several times; they are freed right after, whether or not
  // anything fits.
  AnimationFit fit = FitAnimation(options_, held_, delayMs_, plays_, maxBytes_, stop);
  held_.clear();
  held_.shrink_to_fit();
  if (fit.stopped) {
    outcome.stopped = true;
    return outcome;
  }
  outcome.fits = fit.fits;
  if (fit.fits) {
    AnimationOutput file(path_, mayReplace_);
    file.Write(fit.file.data(), fit.file.size());
    file.Commit();
    outcome.written = true;
    outcome.bytes = fit.bytes;
  }
  // The bytes are dropped before the fit is returned, so Outcome::fit never carries the file.
  fit.file.clear();
  fit.file.shrink_to_fit();
  outcome.fit = std::move(fit);
  return outcome;
}

void AnimationFile::Abort() {
  // The writer aborts its partial output before the pointer is released; the destructor runs this
  // as well.
  if (writer_) writer_->Abort();
  writer_.reset();
  held_.clear();
}

}  // namespace output
