/*
 * Holds and checks every choice of one conversion. Free Check functions bound the numeric fields,
 * and the ConversionPlan setters call them or look values up in the choice lists, writing into
 * GenerationSettings only once every check passes. The constructor seeds the settings from the
 * clip's facts. The size, crop, caption and subtitle setters also recompute derived fields: the
 * picture size and the joined list of text overlays. Extraction() and Generation() then hand the
 * stored values to the two stages, so those stages need not check them again.
 */
#include "output/conversion_plan.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <system_error>

#include "output/choices.h"
#include "output/frame_edits.h"
#include "output/frame_stepping.h"
#include "output/still_frames.h"
#include "overlay/subtitle_overlay.h"

namespace output {

std::string PlanErrorText(PlanError error) {
  switch (error) {
    case PlanError::None: return {};
    case PlanError::StartNotInClip: return "The start of the stretch is not within the clip.";
    case PlanError::EndPastClip: return "The end of the stretch is past the end of the clip.";
    case PlanError::StartNotBeforeEnd: return "The stretch is empty: its start must come before its end.";
    case PlanError::RateOutOfRange: return "The images per second must be 0.1 to 10000.";
    case PlanError::SizeOutOfRange: return "The output width and height must be 1 to 10000.";
    case PlanError::SizeCollapses: return "Keeping the clip's proportion, the output size would have a side of 0.";
    case PlanError::SizePastLimit:
      return "Keeping the clip's proportion, the output size would have a side over 10000.";
    case PlanError::GridOutOfRange:
      return "The TV Wall needs 1 to 10000 rows and columns and a spacing of 0 to 10000.";
    case PlanError::DelayOutOfRange: return "The delay must be 0 to 655.35 seconds.";
    case PlanError::CycleOutOfRange: return "The number of repeats is not one of the list's.";
    case PlanError::ChoiceOutOfRange: return "An output option is not one of its list's.";
    case PlanError::AnimationOptionOutOfRange:
      return "The quality must be 0 to 100, the speed 0 to 6 for WebP and 0 to 10 for AVIF.";
    case PlanError::UnknownEffect: return "The effect is not one of the twelve.";
    case PlanError::CropTooSmall: return "The crop rectangle must be at least 1 pixel wide and high.";
    case PlanError::CropOutsidePicture: return "The crop rectangle must lie inside the clip's picture.";
    case PlanError::SpeedOutOfRange: return "The speed must be 0.25 to 4.";
    case PlanError::ThresholdOutOfRange: return "The still-frame threshold must be 0 to 100.";
    case PlanError::CaptionRefused:
      return "A caption needs text, a font, a size of 4 to 1000 pixels, an outline of 0 to 50 and a start before its end.";
    case PlanError::TextUnavailable: return "Text cannot be drawn: the text renderer did not start.";
    case PlanError::SubtitlesUnreadable: return "The subtitles cannot be read.";
  }
  // Every enumerator returns inside the switch, so this only covers a value outside the enum.
  return {};
}

PlanError CheckImagesPerSecond(double ips) {
  // Both bounds are inclusive: 0.1 and 10000 pass, 0.09 fails. A NaN fails both comparisons and is
  // refused.
  return ips >= kMinImagesPerSecond && ips <= kFieldMax ? PlanError::None : PlanError::RateOutOfRange;
}

PlanError CheckSide(int side) { return side >= 1 && side <= kFieldMax ? PlanError::None : PlanError::SizeOutOfRange; }

PlanError CheckGrid(int rows, int columns, int spacing) {
  const bool ok = rows >= 1 && rows <= kFieldMax && columns >= 1 && columns <= kFieldMax && spacing >= 0 &&
                  spacing <= kFieldMax;
  return ok ? PlanError::None : PlanError::GridOutOfRange;
}

PlanError CheckDelaySeconds(double seconds) {
  // Inclusive on both ends, so 0 and 655.35 pass and 655.36 fails; a NaN is refused because
  // neither comparison holds.
  return seconds >= 0 && seconds <= kMaxDelaySeconds ? PlanError::None : PlanError::DelayOutOfRange;
}

PlanError CheckStillOptions(const StillImageOptions& o) {
  // Each enumerated option must be a row of its list; TGA and TIF share the layered-colour list.
  // JPEG quality starts at 1, while the animated qualities in CheckAnimatedOptions start at 0.
  const bool ok = o.JpegQuality >= 1 && o.JpegQuality <= 100 && RowOf(kBmpColorChoices, o.Bmp) &&
                  RowOf(kLayeredColorChoices, o.Tga) && RowOf(kLayeredColorChoices, o.Tif) &&
                  RowOf(kTifCompressionChoices, o.TifCompressionKind) && RowOf(kIcoColorChoices, o.Ico) &&
                  RowOf(kIcoSizeChoices, o.IcoSize);
  return ok ? PlanError::None : PlanError::ChoiceOutOfRange;
}

PlanError CheckAnimatedOptions(const AnimatedImageOptions& o) {
  // Inclusive range starting at 0, so a speed or quality of 0 is accepted.
  const auto within = [](int value, int high) { return value >= 0 && value <= high; };
  const bool ok = within(o.WebPQuality, 100) && within(o.WebPSpeed, kMaxWebPSpeed) && within(o.AvifQuality, 100) &&
                  within(o.AvifSpeed, kMaxAvifSpeed) && RowOf(kApngColorChoices, o.Apng) &&
                  RowOf(kWebPModeChoices, o.WebPMode);
  return ok ? PlanError::None : PlanError::AnimationOptionOutOfRange;
}

ConversionPlan::ConversionPlan(const ClipFacts& facts, const std::string& videoPath) : facts_(facts) {
  GenerationSettings& g = generation_;
  std::error_code error;
  // The error_code overload reports failure instead of throwing; the path is then kept as typed.
  // On success lexically_normal drops "." and ".." segments without touching the disk, e.g.
  // "/a/./b/../c.mp4" becomes "/a/c.mp4".
  const std::filesystem::path absolute = std::filesystem::absolute(videoPath, error);
  g.VideoPath = error ? videoPath : absolute.lexically_normal().string();
  g.ClipWidth = facts.width;
  g.ClipHeight = facts.height;
  // Clamped to 1..INT32_MAX before narrowing to int, so a rate of 0 or below becomes 1 and a very
  // large one cannot overflow.
  g.ClipFrameRate = static_cast<int>(std::clamp<std::int64_t>(facts.frameRate, 1, INT32_MAX));
  g.FrameRate = facts.exactFrameRate;
  g.RangeStart = 0;
  g.RangeEnd = facts.duration;
  // Neither side is given, so the picture size follows the whole clip's size.
  const OutputSize size = ConstrainedSize(facts.width, facts.height, std::nullopt, std::nullopt);
  g.PicWidth = size.width;
  g.PicHeight = size.height;
  g.Filter = ResizeFilter::Sharpen;
  g.IPS = 1;
  g.TvWall = false;
  g.Rows = 5;
  g.Columns = 5;
  g.Spacing = 8;
  g.SelectedEffect = "None";
  g.Format = OutputFormat::AnimatedGif;
  g.Quality = GifQuality::BestQuality;
  g.DitherColor = true;
  g.Cycle = CycleItem::AlwaysCycling;
  // LoopCount is derived from Cycle; SetCycle recomputes both together so they never disagree.
  g.LoopCount = LoopCountForCycle(g.Cycle);
  g.DelayText = "0.1";
  g.ToFolder = false;
}

PlanError ConversionPlan::SetRange(platform::Microseconds start, platform::Microseconds end) {
  // Checked in this order, with a 10 s clip: start 10 s gives StartNotInClip; start 2 s, end 12 s
  // gives EndPastClip; start 4 s, end 4 s gives StartNotBeforeEnd. Nothing is stored until all
  // three pass.
  if (start < 0 || start >= facts_.duration) return PlanError::StartNotInClip;
  if (end > facts_.duration) return PlanError::EndPastClip;
  if (start >= end) return PlanError::StartNotBeforeEnd;
  generation_.RangeStart = start;
  generation_.RangeEnd = end;
  return PlanError::None;
}

PlanError ConversionPlan::SetImagesPerSecond(double ips) {
  if (const PlanError e = CheckImagesPerSecond(ips); e != PlanError::None) return e;
  generation_.IPS = ips;
  return PlanError::None;
}

PlanError ConversionPlan::SetSize(std::optional<int> width, std::optional<int> height) {
  // Only the sides that are given are checked here; a missing side is worked out by
  // ConstrainedSize.
  for (const std::optional<int>& side : {width, height})
    if (side)
      if (const PlanError e = CheckSide(*side); e != PlanError::None) return e;
  // The size applies to the cropped picture.
  const CropRect source = generation_.Crop.Width > 0 ? generation_.Crop : WholePicture(facts_.width, facts_.height);
  const OutputSize size = ConstrainedSize(source.Width, source.Height, width, height);
  // These follow CheckSide because the side that ConstrainedSize derives was never checked by it.
  if (size.width == 0 || size.height == 0) return PlanError::SizeCollapses;
  if (size.width > kFieldMax || size.height > kFieldMax) return PlanError::SizePastLimit;
  generation_.PicWidth = size.width;
  generation_.PicHeight = size.height;
  return PlanError::None;
}

std::string ConversionPlan::OutputNameProblem() const {
  const GenerationSettings& g = generation_;
  // Every format but animated GIF gets numbered names, one per picture, unless it is a TV Wall.
  const bool numbered = g.Format != OutputFormat::AnimatedGif && !g.TvWall;
  const std::string folder = g.ToFolder ? g.DestinationFolder : FolderOf(g.VideoPath);
  // Falls back to the clip's whole-number rate when the exact rate is not positive. The count is
  // raised to at least 1, so one name is still checked when the stretch plans no pictures.
  const std::int64_t planned =
      PlannedPictureCount(PlanStepping(g.RangeStart, g.RangeEnd, g.FrameRate > 0 ? g.FrameRate : g.ClipFrameRate, g.IPS));
  return NameLengthProblem(FolderPrefix(folder), OutputBaseName(g.VideoPath), ExtensionFor(g.Format), numbered,
                           std::max<std::int64_t>(planned, 1));
}

PlanError ConversionPlan::SetFilter(ResizeFilter filter) {
  if (!RowOf(kResizeFilterChoices, filter)) return PlanError::ChoiceOutOfRange;
  generation_.Filter = filter;
  return PlanError::None;
}

PlanError ConversionPlan::SetEffect(const std::string& name) {
  if (!RowOf(kEffectChoices, std::string_view(name))) return PlanError::UnknownEffect;
  generation_.SelectedEffect = name;
  return PlanError::None;
}

// Rows, columns and spacing are left as they were.
void ConversionPlan::SetGeneralLayout() { generation_.TvWall = false; }

PlanError ConversionPlan::SetTvWall(int rows, int columns, int spacing) {
  if (const PlanError e = CheckGrid(rows, columns, spacing); e != PlanError::None) return e;
  generation_.TvWall = true;
  generation_.Rows = rows;
  generation_.Columns = columns;
  generation_.Spacing = spacing;
  return PlanError::None;
}

// nullopt clears the crop. Any call that is taken resets the picture size to the crop's or the
// clip's size, discarding an earlier SetSize, so SetSize must come after SetCrop.
PlanError ConversionPlan::SetCrop(std::optional<CropRect> crop) {
  if (crop) {
    switch (CheckCrop(*crop, facts_.width, facts_.height)) {
      case CropError::None: break;
      case CropError::TooSmall: return PlanError::CropTooSmall;
      case CropError::OutsidePicture: return PlanError::CropOutsidePicture;
    }
  }
  // An empty CropRect stands for no crop; Crop() and SetSize read a Width of 0 or less that way.
  generation_.Crop = crop.value_or(CropRect{});
  const CropRect source = crop.value_or(WholePicture(facts_.width, facts_.height));
  const OutputSize size = ConstrainedSize(source.Width, source.Height, std::nullopt, std::nullopt);
  generation_.PicWidth = size.width;
  generation_.PicHeight = size.height;
  return PlanError::None;
}

std::optional<CropRect> ConversionPlan::Crop() const {
  if (generation_.Crop.Width <= 0) return std::nullopt;
  return generation_.Crop;
}

PlanError ConversionPlan::SetCaptions(std::vector<overlay::Caption> captions) {
  // Every caption is checked before anything changes; the first refusal leaves the held captions
  // and overlay as they were.
  for (const overlay::Caption& caption : captions)
    if (overlay::CheckCaption(caption) != overlay::CaptionError::None) return PlanError::CaptionRefused;
  std::shared_ptr<overlay::TextOverlay> drawn;
  if (!captions.empty()) {
    // A runtime_error while building the overlay becomes TextUnavailable, and the held captions
    // stay. An empty list builds nothing and clears the captions.
    try {
      drawn = std::make_shared<overlay::CaptionOverlay>(captions);
    } catch (const std::runtime_error&) {
      return PlanError::TextUnavailable;
    }
  }
  captions_ = std::move(captions);
  captionOverlay_ = std::move(drawn);
  JoinText();
  return PlanError::None;
}

PlanError ConversionPlan::SetSubtitles(const SubtitleSource& source) {
  // Cleared first so an earlier failure's message does not outlive a later attempt; it is set
  // again only on SubtitlesUnreadable, and a TextUnavailable refusal leaves it empty.
  subtitleMessage_.clear();
  std::shared_ptr<overlay::TextOverlay> drawn;
  if (source.From != SubtitleSource::Kind::None) {
    overlay::SubtitleOverlay::Loaded loaded;
    try {
      // Stream reads from the clip at the normalised VideoPath, File from source.File. Kind::None
      // skips loading and clears the subtitles.
      loaded = source.From == SubtitleSource::Kind::Stream
                   ? overlay::SubtitleOverlay::FromClip(generation_.VideoPath, source.Stream)
                   : overlay::SubtitleOverlay::FromFile(source.File);
    } catch (const std::runtime_error&) {
      return PlanError::TextUnavailable;
    }
    // A null overlay means the subtitles could not be read; loaded.Message is kept for
    // SubtitleMessage().
    if (!loaded.Overlay) {
      subtitleMessage_ = loaded.Message;
      return PlanError::SubtitlesUnreadable;
    }
    drawn = std::move(loaded.Overlay);
  }
  subtitleSource_ = source;
  subtitleOverlay_ = std::move(drawn);
  JoinText();
  return PlanError::None;
}

// Rebuilt from scratch after either overlay changes. Subtitles are pushed before captions,
// matching the header's subtitles-under-captions order.
void ConversionPlan::JoinText() {
  generation_.Text.clear();
  if (subtitleOverlay_) generation_.Text.push_back(subtitleOverlay_);
  if (captionOverlay_) generation_.Text.push_back(captionOverlay_);
}

PlanError ConversionPlan::SetSpeed(double speed) {
  if (!SpeedValid(speed)) return PlanError::SpeedOutOfRange;
  generation_.Speed = speed;
  return PlanError::None;
}

PlanError ConversionPlan::SetStillThreshold(std::optional<double> threshold) {
  // nullopt is always taken and turns still-frame removal off.
  if (threshold && !StillThresholdValid(*threshold)) return PlanError::ThresholdOutOfRange;
  stillThreshold_ = threshold;
  return PlanError::None;
}

PlanError ConversionPlan::SetFormat(OutputFormat format) {
  if (!RowOf(kFormatChoices, format)) return PlanError::ChoiceOutOfRange;
  generation_.Format = format;
  return PlanError::None;
}

PlanError ConversionPlan::SetGifQuality(GifQuality quality, bool dither) {
  if (!RowOf(kGifQualityChoices, quality)) return PlanError::ChoiceOutOfRange;
  generation_.Quality = quality;
  generation_.DitherColor = dither;
  return PlanError::None;
}

PlanError ConversionPlan::SetDelaySeconds(double seconds) {
  if (const PlanError e = CheckDelaySeconds(seconds); e != PlanError::None) return e;
  // Stored as text in the same field SetDelayText writes, so whichever call comes last decides the
  // delay.
  generation_.DelayText = FormatDecimal(seconds);
  return PlanError::None;
}

// Taken unchecked; the text is interpreted only when read, through ReadDelay.
void ConversionPlan::SetDelayText(const std::string& text) { generation_.DelayText = text; }

PlanError ConversionPlan::SetCycle(CycleItem cycle) {
  if (!RowOf(kCycleChoices, cycle)) return PlanError::CycleOutOfRange;
  generation_.Cycle = cycle;
  // Recomputed together with Cycle so LoopCount() always matches the chosen item.
  generation_.LoopCount = LoopCountForCycle(cycle);
  return PlanError::None;
}

PlanError ConversionPlan::SetStillOptions(const StillImageOptions& options) {
  if (const PlanError e = CheckStillOptions(options); e != PlanError::None) return e;
  generation_.Still = options;
  return PlanError::None;
}

PlanError ConversionPlan::SetAnimatedOptions(const AnimatedImageOptions& options) {
  if (const PlanError e = CheckAnimatedOptions(options); e != PlanError::None) return e;
  generation_.Animated = options;
  return PlanError::None;
}

// Neither value is checked here, so toFolder with an empty folder is accepted at this point.
void ConversionPlan::SetDestination(bool toFolder, const std::string& folder) {
  generation_.ToFolder = toFolder;
  generation_.DestinationFolder = folder;
}

// Copies the range, rates, threads and look from the generation settings, so the frames extracted
// match what generation will make from them.
ExtractionSettings ConversionPlan::Extraction(bool thumbnails) const {
  ExtractionSettings x;
  x.RangeStart = generation_.RangeStart;
  x.RangeEnd = generation_.RangeEnd;
  x.ClipFrameRate = generation_.ClipFrameRate;
  x.FrameRate = generation_.FrameRate;
  x.IPS = generation_.IPS;
  x.MakeThumbnails = thumbnails;
  // A budget of 0 or below turns off keeping frames between extraction and generation.
  x.KeepFrames = keepBudget_ > 0;
  x.Look = LookOf(generation_);
  x.KeepBudgetBytes = keepBudget_;
  x.Threads = generation_.Threads;
  return x;
}

}  // namespace output
