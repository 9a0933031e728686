// Making a high-fidelity animation fit a file size: a ladder of settings from the best
// pictures down, searched for the first step whose file is small enough; and a quick
// estimate of the file size from a sample of the frames.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "gif/gif_image.h"
#include "gif/hifi_encoder.h"
#include "platform/picture.h"

namespace gif {

// The steps of quality from `best` down, each giving up a little more: first pixels that
// change only a little are left as they are and LZW strings run on through farther colours
// (rising change threshold and lossy matching), then the dither goes, then the palettes
// get fewer colours. Step 0 is `best` itself.
std::vector<HifiSettings> HifiQualityLadder(const HifiSettings& best = {});

// One line saying what a step keeps, e.g. "256 colours, dither 20%, change threshold 150, lossy 600".
std::string DescribeHifiSettings(const HifiSettings& settings);

// The bytes doc takes as a GIF file.
std::uint64_t EncodedSize(const TGIFImage& doc);

struct HifiFit {
  bool fits = false;
  int step = -1;                       // the ladder step chosen (or the last tried when none fits)
  HifiSettings settings;               // its settings
  std::uint64_t bytes = 0;             // its file size
  std::uint64_t smallestBytes = 0;     // the smallest file the ladder can make (known when none fits)
  int encodings = 0;                   // how many steps were encoded to find it
  std::unique_ptr<TGIFImage> document; // the chosen encoding, ready to write; null when none fits
};

// Finds the first step of the ladder (for `best`) whose file takes at most maxBytes, by
// halving the ladder (the file shrinks from step to step). Only whole encodings decide;
// the same frames and limit always give the same step. cancelled, when set and true
// between encodings, ends the search with no document. planned, when given, holds the
// palettes already planned for these frames (for its colour count); they are used as they are.
HifiFit FitHighFidelity(const std::vector<platform::Picture>& frames, const std::vector<std::uint32_t>& delays,
                        std::optional<std::uint16_t> loopCount, std::uint64_t maxBytes, const HifiSettings& best = {},
                        const std::function<bool()>& cancelled = {}, const HifiPalettes* planned = nullptr);

// The bytes a high-fidelity file pays once whatever its frames: header, screen descriptor,
// looping extension and trailer (the palettes are the frames' own).
inline constexpr std::uint64_t kHifiFixedBytes = 6 + 7 + 19 + 1;

// About how large the file of `totalFrames` frames would be, from a run of consecutive
// sample frames encoded with the settings: the sample's file, its per-frame part scaled to
// the whole count. 0 for no sample.
std::uint64_t EstimateHighFidelitySize(const std::vector<platform::Picture>& sample, std::int64_t totalFrames,
                                       const HifiSettings& settings = {});

}  // namespace gif
