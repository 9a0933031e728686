/*
 * Loads text subtitles through FFmpeg into the overlay's libass track and draws them. Load opens a
 * clip or a subtitle file under a demuxer whitelist and an I/O hook that refuses every name but
 * the one given. It picks the index-th subtitle stream, decodes all its packets and feeds each ASS
 * line to the track, timed in milliseconds from the video's start. The FFmpeg objects sit in a
 * Reading that is freed on every return or throw, and Draw later renders the finished track under
 * a mutex.
 */
#include "overlay/subtitle_overlay.h"

#include <cstring>
#include <stdexcept>
#include <vector>

extern "C" {
#include <ass/ass.h>
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/log.h>
}

#include "video/demuxer_guard.h"

namespace overlay {

namespace {

// The demuxers a subtitle file is read with: FFmpeg's text subtitle formats, nothing that
// could name other files.
constexpr const char* kSubtitleFileDemuxers =
    "srt,ass,webvtt,subviewer,subviewer1,microdvd,mpl2,mpsub,jacosub,sami,realtext,stl,pjs,vplayer,aqtitle";

std::string ErrorText(int code) {
  char buffer[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(code, buffer, sizeof buffer);
  return buffer;
}

// x / 1000 rounded down, for negative times too.
std::int64_t FloorMilliseconds(std::int64_t microseconds) {
  // Division truncates toward zero, so a negative remainder means one step back: -1500 gives -1
  // with remainder -500, so -2; 1500 gives 1.
  std::int64_t ms = microseconds / 1000;
  if (microseconds % 1000 < 0) --ms;
  return ms;
}

// Opens only the one file asked for: a demuxer's request for any other name is refused.
struct OpenGuard {
  std::string path;
  int (*defaultIoOpen)(AVFormatContext*, AVIOContext**, const char*, int, AVDictionary**) = nullptr;

  // Installed as the container's io_open with the guard as opaque: only a url equal to the opened
  // path reaches the default opener, and any other or a null one gets EPERM.
  static int IoOpen(AVFormatContext* context, AVIOContext** io, const char* url, int flags, AVDictionary** options) {
    const auto* self = static_cast<const OpenGuard*>(context->opaque);
    if (!self || !url || self->path != url) return AVERROR(EPERM);
    return self->defaultIoOpen(context, io, url, flags, options);
  }
};

// FFmpeg's reading and decoding objects of one load, freed together.
struct Reading {
  OpenGuard guard;
  AVFormatContext* container = nullptr;
  AVCodecContext* codec = nullptr;
  AVPacket* packet = nullptr;
  ~Reading() {
    av_packet_free(&packet);
    avcodec_free_context(&codec);
    avformat_close_input(&container);
  }
};

}  // namespace

// renderer_ is declared before track_, so it exists when NewTrack is called and outlives the
// track.
SubtitleOverlay::SubtitleOverlay() : track_(renderer_.NewTrack()) {}
SubtitleOverlay::~SubtitleOverlay() = default;

SubtitleOverlay::Loaded SubtitleOverlay::FromClip(const std::string& clipPath, int index) {
  return Load(clipPath, index, true);
}

SubtitleOverlay::Loaded SubtitleOverlay::FromFile(const std::string& path) { return Load(path, 0, false); }

// Any failure returns a Loaded with the error and message and no overlay; only allocation failures
// throw.
SubtitleOverlay::Loaded SubtitleOverlay::Load(const std::string& path, int index, bool fromClip) {
  // The engine never prints: what went wrong comes back in the message.
  av_log_set_level(AV_LOG_QUIET);
  Loaded loaded;
  const auto fail = [&](SubtitleError error, const std::string& message) {
    loaded.Error = error;
    loaded.Message = message;
    return std::move(loaded);
  };

  Reading reading;
  reading.guard.path = path;
  reading.container = avformat_alloc_context();
  if (!reading.container) throw std::bad_alloc();
  // A clip may be any container the video side reads; a separate subtitle file is limited to the
  // text formats.
  const std::string whitelist = fromClip ? video::AllowedDemuxerList() : kSubtitleFileDemuxers;
  reading.container->format_whitelist = av_strdup(whitelist.c_str());
  // The guard is reached through opaque and keeps the default opener to pass allowed requests on
  // to, so both must be set before avformat_open_input.
  reading.container->opaque = &reading.guard;
  reading.guard.defaultIoOpen = reading.container->io_open;
  reading.container->io_open = &OpenGuard::IoOpen;
  AVDictionary* options = nullptr;
  av_dict_set(&options, "protocol_whitelist", "file", 0);
  const int opened = avformat_open_input(&reading.container, path.c_str(), nullptr, &options);
  av_dict_free(&options);
  if (opened < 0) {
    reading.container = nullptr;  // freed by avformat_open_input
    return fail(SubtitleError::CannotOpen, path + ": cannot be opened as subtitles (" + ErrorText(opened) + ")");
  }

  if (fromClip) {
    // The streams' start times, which some containers (Matroska) tell only once probed. The
    // probe decodes a little; pictures larger than the decoder takes are not allocated.
    std::vector<AVDictionary*> streamOptions(reading.container->nb_streams, nullptr);
    for (AVDictionary*& one : streamOptions) av_dict_set_int(&one, "max_pixels", platform::Picture::kMaxPixels, 0);
    const int probed =
        avformat_find_stream_info(reading.container, streamOptions.empty() ? nullptr : streamOptions.data());
    for (AVDictionary*& one : streamOptions) av_dict_free(&one);
    if (probed < 0) {
      return fail(SubtitleError::CannotOpen, path + ": cannot be opened as subtitles (" + ErrorText(probed) + ")");
    }
  }

  // The stream: the index-th subtitle stream; picture times count from the first video stream's start.
  AVStream* stream = nullptr;
  int subtitleStreams = 0;
  std::int64_t videoStart = 0;  // microseconds
  bool videoSeen = false;
  for (unsigned i = 0; i < reading.container->nb_streams; ++i) {
    AVStream* candidate = reading.container->streams[i];
    // Every stream is discarded while scanning and only the chosen one is enabled again
    // afterwards, so the demuxer may skip the others' packets.
    candidate->discard = AVDISCARD_ALL;
    const AVMediaType type = candidate->codecpar->codec_type;
    if (type == AVMEDIA_TYPE_SUBTITLE) {
      // index counts subtitle streams only: with streams video, audio, subtitle, subtitle, index 1
      // picks the fourth stream.
      if (subtitleStreams == index) stream = candidate;
      ++subtitleStreams;
    } else if (type == AVMEDIA_TYPE_VIDEO && !videoSeen) {
      videoSeen = true;
      if (fromClip && candidate->start_time != AV_NOPTS_VALUE) {
        // Rescaled to microseconds: a start of 1001 in a 1/1000 time base gives 1001000. Files
        // keep 0, since their times already count from the video's start.
        videoStart = av_rescale_q(candidate->start_time, candidate->time_base, AV_TIME_BASE_Q);
      }
    }
  }
  if (!stream) {
    if (subtitleStreams == 0) return fail(SubtitleError::NoSuchStream, path + " has no subtitles");
    return fail(SubtitleError::NoSuchStream, path + " has no subtitle stream " + std::to_string(index) + " (it has " +
                                                 std::to_string(subtitleStreams) + ", counted from 0)");
  }
  stream->discard = AVDISCARD_DEFAULT;

  const AVCodecDescriptor* descriptor = avcodec_descriptor_get(stream->codecpar->codec_id);
  const std::string codecName = descriptor ? descriptor->name : "unknown";
  if (descriptor && (descriptor->props & AV_CODEC_PROP_BITMAP_SUB)) {
    return fail(SubtitleError::PictureStream, path + ": the subtitles are pictures (" + codecName +
                                                  "), and only text subtitles can be burnt in");
  }
  const AVCodec* decoder = avcodec_find_decoder(stream->codecpar->codec_id);
  if (!decoder) return fail(SubtitleError::CannotDecode, path + ": no decoder for " + codecName + " subtitles");
  reading.codec = avcodec_alloc_context3(decoder);
  if (!reading.codec) throw std::bad_alloc();
  if (avcodec_parameters_to_context(reading.codec, stream->codecpar) < 0) throw std::bad_alloc();
  // Lets the decoder convert packet times, so the AVSubtitle's pts comes out in microseconds.
  reading.codec->pkt_timebase = stream->time_base;
  if (const int error = avcodec_open2(reading.codec, decoder, nullptr); error < 0) {
    return fail(SubtitleError::CannotDecode, path + ": the " + codecName + " subtitles cannot be read (" +
                                                 ErrorText(error) + ")");
  }
  // Text decoders provide an ASS header; a decoder that gives none is treated as unreadable.
  if (!reading.codec->subtitle_header || reading.codec->subtitle_header_size <= 0) {
    return fail(SubtitleError::CannotDecode, path + ": the " + codecName + " subtitles cannot be read as text");
  }

  std::unique_ptr<SubtitleOverlay> overlay(new SubtitleOverlay());
  ASS_Track* track = overlay->track_.get();
  // The header goes into the track before any event, so the events' styles are known when they are
  // added.
  ass_process_codec_private(track, reinterpret_cast<char*>(reading.codec->subtitle_header),
                            reading.codec->subtitle_header_size);

  reading.packet = av_packet_alloc();
  if (!reading.packet) throw std::bad_alloc();
  int failed = 0;
  std::string firstFailure;
  for (;;) {
    const int read = av_read_frame(reading.container, reading.packet);
    // End of file is the only normal way out; any other read error fails the whole load.
    if (read == AVERROR_EOF) break;
    if (read < 0) {
      return fail(SubtitleError::CannotDecode, path + ": reading the subtitles failed (" + ErrorText(read) + ")");
    }
    if (reading.packet->stream_index == stream->index) {
      AVSubtitle subtitle{};
      int got = 0;
      const int decoded = avcodec_decode_subtitle2(reading.codec, &subtitle, &got, reading.packet);
      if (decoded < 0) {
        // Decoding goes on after a failure so the message can give the total, but only the first
        // failure's reason is kept.
        if (failed++ == 0) firstFailure = ErrorText(decoded);
      } else if (got) {
        if (subtitle.pts == AV_NOPTS_VALUE) {
          if (failed++ == 0) firstFailure = "a subtitle without a time";
        } else {
          // start = floor((pts - videoStart) / 1000) + start_display_time; for example, pts
          // 5000000, videoStart 1000000 and start_display_time 0 give 4000 ms.
          const long long start = FloorMilliseconds(subtitle.pts - videoStart) + subtitle.start_display_time;
          // Display times are unsigned, so widening before subtracting keeps the result signed.
          const long long duration =
              static_cast<long long>(subtitle.end_display_time) - static_cast<long long>(subtitle.start_display_time);
          for (unsigned r = 0; r < subtitle.num_rects; ++r) {
            char* line = subtitle.rects[r]->ass;
            if (line) ass_process_chunk(track, line, static_cast<int>(std::strlen(line)), start, duration);
          }
        }
        avsubtitle_free(&subtitle);
      }
    }
    av_packet_unref(reading.packet);
  }
  // A file of which some lines could not be read would be burnt in with lines missing.
  if (failed > 0) {
    return fail(SubtitleError::CannotDecode, path + ": " + std::to_string(failed) +
                                                 " subtitle(s) cannot be read (" + firstFailure + ")");
  }
  loaded.Overlay = std::move(overlay);
  return loaded;
}

int SubtitleOverlay::EventCount() const { return track_->n_events; }

std::optional<Box> SubtitleOverlay::Draw(platform::Picture& picture, platform::Microseconds time) {
  // The mutex serialises calls, because the renderer and track are shared by every caller.
  std::lock_guard<std::mutex> lock(mutex_);
  // Time is floored to whole milliseconds, so 1999 µs draws as 1 ms.
  return renderer_.Draw(picture, track_.get(), FloorMilliseconds(time));
}

}  // namespace overlay
