// Trial encodes for the size search: a candidate setting tried on a sample of the stretch's
// pictures, giving the file size it would make of the whole stretch and how close what a
// viewer sees stays to the unreduced pictures.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "output/animated_format.h"
#include "output/output_types.h"
#include "platform/picture.h"

namespace output {

// One setting the search may choose.
struct FitCandidate {
  AnimatedFormat format = AnimatedFormat::Gif;
  int width = 0;
  int height = 0;
  double imagesPerSecond = 0;
  int level = 0;  // the step of the format's quality ladder, 0 its best
  friend bool operator==(const FitCandidate&, const FitCandidate&) = default;
};

// What trials look at: runs of consecutive unreduced pictures of the stretch (24- or 32-bit,
// all of one size: the largest the search may choose, with the effect applied), taken at
// imagesPerSecond (the highest rate the search may choose), standing for a stretch of
// stretchSeconds.
struct FitSample {
  std::vector<std::vector<platform::Picture>> runs;
  double imagesPerSecond = 0;
  double stretchSeconds = 0;
  int Width() const;
  int Height() const;
  std::size_t Pictures() const;
};

struct TrialResult {
  std::uint64_t bytes = 0;  // the file of the whole stretch, estimated from the sample
  double ssim = 0;          // what a viewer sees against the sample's pictures: 1 is identical
  friend bool operator==(const TrialResult&, const TrialResult&) = default;
};

// One format's side of the search. Levels run from its best pictures (0) down; a higher
// level is expected to give a smaller file and a lower SSIM, though the search copes when it
// does not. The same candidate and sample give the same result every time.
class TrialEncoder {
 public:
  virtual ~TrialEncoder() = default;
  virtual AnimatedFormat Format() const = 0;
  // How many levels the ladder has; at least 1.
  virtual int Levels() const = 0;
  // A level in the user's words: "quality 72", "256 colours, dither 20%, ...".
  virtual std::string DescribeLevel(int level) const = 0;
  // Called once before the trials of a search on `sample`: what an encoder keeps between
  // trials (palettes, resized pictures) belongs to one sample.
  virtual void StartSample(const FitSample& sample) {}
  // Tries the candidate (its format is this encoder's, its size and rate at most the
  // sample's) on the sample.
  virtual TrialResult Try(const FitCandidate& candidate, const FitSample& sample) = 0;
};

// The part of a trial every picture format shares. The sample's pictures are taken at the
// candidate's rate (the first at or after each of its times) and resized to its size; the
// format encodes each run; the bytes of the runs, less the part a file pays once, are scaled
// from the sample's pictures to the stretch's. For the SSIM each picture of the sample is
// compared with what the viewer shows at its time (the last picture kept at or before it,
// brought back to the sample's size): fewer pictures a second and fewer pixels cost SSIM as
// surely as fewer colours do.
//
// A format's trials derive from it and give its ladder and EncodeRun: GifTrialEncoder over
// the High Fidelity ladder; a WebP, APNG or AVIF one encodes the run with its own writer (its
// levels from the best quality down, one level for a lossless file; delays in milliseconds
// from RealTimeDelays(count, rate, count / rate, 1000, 0)) and decodes the file back with the
// format's own decoder for `shown`.
class PictureTrialEncoder : public TrialEncoder {
 public:
  // filter: how pictures are made smaller, and shown ones brought back to the sample's size.
  explicit PictureTrialEncoder(ResizeFilter filter = ResizeFilter::Smooth) : filter_(filter) {}
  void StartSample(const FitSample& sample) override;
  // Throws std::invalid_argument for a candidate of another format, larger or faster than
  // the sample, or a level outside the ladder.
  TrialResult Try(const FitCandidate& candidate, const FitSample& sample) final;

 protected:
  struct RunEncoding {
    std::uint64_t bytes = 0;       // the run's file
    std::uint64_t fixedBytes = 0;  // the part of it any file of the format pays once
    std::vector<platform::Picture> shown;  // what a viewer sees for each picture, in order
  };
  // Encodes run `run` of the sample, pictures at the candidate's size and rate (24-bit).
  virtual RunEncoding EncodeRun(const FitCandidate& candidate, const std::vector<platform::Picture>& pictures,
                                std::size_t run) = 0;

 private:
  struct Taken {
    int width = 0;
    int height = 0;
    double imagesPerSecond = 0;
    std::vector<std::vector<std::size_t>> indexes;  // per run: the sample pictures kept
    std::vector<std::vector<platform::Picture>> pictures;
  };
  const Taken& Take(const FitCandidate& candidate, const FitSample& sample);

  ResizeFilter filter_;
  Taken taken_;  // the last size and rate taken: trials of one size and rate follow each other
};

}  // namespace output
