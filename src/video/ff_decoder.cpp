#include "video/ff_decoder.h"

#include "video/byte_reader.h"
#include "video/demuxer_guard.h"
#include "video/picture_converter.h"
#include "video/picture_transform.h"

#include <dlfcn.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>
#include <stdexcept>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavfilter/avfilter.h>
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
#include <libavutil/error.h>
#include <libavutil/cpu.h>
#include <libavutil/log.h>
#include <libavutil/opt.h>
#include <libavutil/parseutils.h>
#include <libswscale/swscale.h>
}

namespace video {

namespace {

constexpr AVRational kMicrosecondBase{1, 1'000'000};

// Status of a decoded picture that was refused for its size.
constexpr int kRefusedPicture = AVERROR(E2BIG);

// Codecs that draw text as pictures of its characters (text art: ANSI, BinText, XBIN, iCEDraw).
// FFmpeg's text-art readers take many plain text files for theirs.
bool DrawsText(AVCodecID codec) {
  return codec == AV_CODEC_ID_ANSI || codec == AV_CODEC_ID_BINTEXT || codec == AV_CODEC_ID_XBIN ||
         codec == AV_CODEC_ID_IDF;
}

std::string Format(const char* pattern, ...) {
  va_list args;
  va_start(args, pattern);
  va_list again;
  va_copy(again, args);
  const int length = std::vsnprintf(nullptr, 0, pattern, args);
  va_end(args);
  std::string text(length > 0 ? static_cast<std::size_t>(length) : 0, '\0');
  if (length > 0) std::vsnprintf(text.data(), text.size() + 1, pattern, again);
  va_end(again);
  return text;
}

std::string ErrorText(int code) {
  char buffer[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(code, buffer, sizeof buffer);
  return buffer;
}

// value * from / to, rounded to nearest with halves to the even neighbour. 128-bit
// intermediates: a 64-bit time times a 32-bit time base cannot overflow them.
std::int64_t Rescale(std::int64_t value, AVRational from, AVRational to) {
  __int128 numerator = static_cast<__int128>(value) * from.num * to.den;
  __int128 denominator = static_cast<__int128>(from.den) * to.num;
  if (denominator == 0) return 0;
  if (denominator < 0) {
    numerator = -numerator;
    denominator = -denominator;
  }
  __int128 quotient = numerator / denominator;
  __int128 remainder = numerator % denominator;
  if (remainder < 0) {  // make it a floor division so the remainder is in [0, denominator)
    --quotient;
    remainder += denominator;
  }
  if (2 * remainder > denominator || (2 * remainder == denominator && (quotient & 1) != 0)) ++quotient;
  if (quotient > std::numeric_limits<std::int64_t>::max()) return std::numeric_limits<std::int64_t>::max();
  if (quotient < std::numeric_limits<std::int64_t>::min()) return std::numeric_limits<std::int64_t>::min();
  return static_cast<std::int64_t>(quotient);
}

std::int32_t ClampToInt32(std::int64_t value) {
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(value, std::numeric_limits<std::int32_t>::min(),
                                                            std::numeric_limits<std::int32_t>::max()));
}

// A time base usable for arithmetic: a zero denominator becomes the numerator, or 1.
AVRational UsableTimeBase(AVRational base) {
  if (base.den == 0) base.den = base.num != 0 ? base.num : 1;
  return base;
}

std::string Tag(const AVDictionary* metadata, const char* key) {
  const AVDictionaryEntry* entry = av_dict_get(metadata, key, nullptr, 0);
  return entry && entry->value ? entry->value : "";
}

bool SizeIsAbsurd(std::int64_t width, std::int64_t height) {
  return width > kMaxPictureSide || height > kMaxPictureSide || width * height > platform::Picture::kMaxPixels;
}

std::string AbsurdSizeText(std::int64_t width, std::int64_t height) {
  return Format("picture size %lld x %lld is too large (at most %d pixels on a side and %lld pixels)",
                static_cast<long long>(width), static_cast<long long>(height), kMaxPictureSide,
                static_cast<long long>(platform::Picture::kMaxPixels));
}

// Path of the shared library that holds symbol, for messages.
std::string LibraryPathOf(const void* symbol, const char* fallback) {
  Dl_info info{};
  if (dladdr(symbol, &info) != 0 && info.dli_fname) return info.dli_fname;
  return fallback;
}

}  // namespace

std::string LibraryVersionError(const std::string& libraryPath, unsigned runtimeVersion, int builtMajor) {
  const int runtimeMajor = static_cast<int>(runtimeVersion >> 16);
  if (runtimeMajor == builtMajor) return "";
  return Format("Load library %s error: %s", libraryPath.c_str(),
                Format("major version %d found, %d expected", runtimeMajor, builtMajor).c_str());
}

struct TFFDecoder::Impl {
  // Libraries.
  std::string libraryFolder;
  bool librariesLoaded = false;
  std::string failedLibraryText;  // raised by OpenFile: "LibAVCodec not loaded." and the like

  // The open file.
  AVFormatContext* container = nullptr;
  std::string fileName;  // as the user gave it
  std::string localPath;  // as FFmpeg is given it: always a path, never an address
  bool isImage2 = false;
  int firstVideo = -1;
  int firstAudio = -1;
  int firstSubtitle = -1;
  int videoCount = -1;
  int decodeStream = -1;
  std::int64_t startTime = 0;  // stream units of the video stream

  // Guard of the demuxer's own opens: only the file the user chose. (Demuxers that open
  // files through contexts of their own are refused by name, see IsRefusedDemuxer.) A
  // refused open only fails that open; a demuxer that merely looks for companion files
  // goes on without them.
  int (*defaultIoOpen)(AVFormatContext*, AVIOContext**, const char*, int, AVDictionary**) = nullptr;
  std::string refusedUrl;

  // The bytes of the open file, read once through one reader (a pipe cannot be opened twice),
  // unless a demuxer that opens files by name (a still picture) reads it.
  std::unique_ptr<ByteReader> reader;
  bool readerIsFile = false;  // the reader was opened from fileName, so it can be opened again
  AVIOContext* io = nullptr;

  // The demuxer named by the caller (SetInputFormat); empty: found from the file.
  std::string inputFormat;

  // Asked while reading waits and between packets; true stops the reading.
  std::function<bool()> stopCheck;
  std::function<bool()> stopForReader = [this] { return Stopped(); };

  // Decoding.
  AVCodecContext* codec = nullptr;
  AVPacket* packet = nullptr;
  AVFrame* frame = nullptr;     // the held picture
  AVFrame* incoming = nullptr;  // a picture being taken from the decoder
  AVFrame* deinterlaced = nullptr;  // a picture being taken from the transform's sequence part
  // Between the decoder and the pictures copied out: deinterlacing as pictures are decoded, and
  // tone mapping, square pixels and the turn for the held picture when it is copied out (the
  // pictures a caller steps over are never shown, so they are spared that work).
  Presentation presentation;
  PictureTransform transform;
  AVFrame* presented = nullptr;  // the held picture in its shown form, once it was asked for
  bool presentedReady = false;   // presented (or that the held picture is shown as it is) is known
  bool presentedAsHeld = false;  // the held picture is shown as it is
  std::string heldChain;         // the chains the held picture goes through; empty: as stored
  std::string notedFailure;      // the transform's failure last put into lastError
  platform::Picture unturned;    // a turned clip's picture as converted, before its turn
  bool draining = false;     // the end-of-stream packet went to the decoder
  // Palette video: demuxers hand the colour table over once, with the first packet they read;
  // after a seek (or the probe's reading) no packet carries it, so it is kept here and given
  // to the decoder again with the first packet after each open or flush.
  std::vector<std::uint8_t> palette;
  bool paletteGiven = false;
  int threadCount = 0;

  // Conversion.
  int outputBits = 24;
  PictureConverter converter;

  // State read by callers.
  platform::Microseconds frameTime = platform::NoTimestamp;
  bool endOfStream = false;
  bool pictureReady = false;
  bool keyFrame = false;
  std::string lastError;
  Failure failure = Failure::None;

  Impl() {
    packet = av_packet_alloc();
    frame = av_frame_alloc();
    incoming = av_frame_alloc();
    deinterlaced = av_frame_alloc();
    presented = av_frame_alloc();
    if (!packet || !frame || !incoming || !deinterlaced || !presented) throw std::bad_alloc();
  }

  ~Impl() {
    CloseFile();
    av_frame_free(&presented);
    av_frame_free(&deinterlaced);
    av_frame_free(&incoming);
    av_frame_free(&frame);
    av_packet_free(&packet);
  }

  void CloseCodec() {
    avcodec_free_context(&codec);
    draining = false;
  }

  void CloseFile() {
    CloseCodec();
    avformat_close_input(&container);  // leaves io alone: it is the program's own
    if (io) {
      av_freep(&io->buffer);  // the probe may have replaced the buffer first given
      avio_context_free(&io);
    }
    reader.reset();
    readerIsFile = false;
    palette.clear();
    av_frame_unref(frame);
    av_frame_unref(presented);
    presentedReady = false;
    heldChain.clear();
    fileName.clear();
    localPath.clear();
    isImage2 = false;
    firstVideo = firstAudio = firstSubtitle = -1;
    videoCount = -1;
    decodeStream = -1;
    startTime = 0;
    presentation = Presentation{};
    transform.Start(presentation, AVRational{1, 1});
    notedFailure.clear();
  }

  static int GuardedIoOpen(AVFormatContext* context, AVIOContext** io, const char* url, int flags,
                           AVDictionary** options) {
    auto* self = static_cast<Impl*>(context->opaque);
    if (!self) return AVERROR(EPERM);  // a context of a demuxer's own that copied the callback
    if (url == nullptr || self->localPath != url) {
      if (self->refusedUrl.empty()) self->refusedUrl = url ? url : "";
      return AVERROR(EPERM);
    }
    return self->defaultIoOpen(context, io, url, flags, options);
  }

  bool Stopped() const { return stopCheck && stopCheck(); }

  static int InterruptCallback(void* opaque) { return static_cast<Impl*>(opaque)->Stopped() ? 1 : 0; }

  static int ReadBytes(void* opaque, std::uint8_t* buffer, int size) {
    auto* self = static_cast<Impl*>(opaque);
    return self->reader->Read(buffer, size, self->stopForReader);
  }

  static std::int64_t SeekBytes(void* opaque, std::int64_t offset, int whence) {
    auto* self = static_cast<Impl*>(opaque);
    if (whence & AVSEEK_SIZE) return self->reader->Size();
    return self->reader->Seek(offset, whence & ~AVSEEK_FORCE);
  }

  void ResetState() {
    CloseFile();
    frameTime = platform::NoTimestamp;
    endOfStream = false;
    pictureReady = false;
    keyFrame = false;
  }

  // Opens a local file: once, through a file reader, or by name for demuxers that open
  // pictures themselves.
  bool Open(const std::string& name) {
    ResetState();
    const AVInputFormat* named = nullptr;
    if (!NamedFormat(named)) return false;
    // FFmpeg reads "name:" at the start of a relative name as a protocol; "./" keeps every
    // name a local path ("clip 1:2.mp4" opens, "http://host/x" is just a missing file).
    const std::string path = name.empty() || name.front() == '/' ? name : "./" + name;
    // Still pictures are known by their names (and read by their demuxer, which opens the
    // file by name itself, exactly the one named: see the pattern option below).
    AVProbeData byName{};
    byName.filename = path.c_str();
    const AVInputFormat* byItsName = named ? named : av_probe_input_format(&byName, 0);
    if (const AVInputFormat* format = byItsName && (byItsName->flags & AVFMT_NOFILE) ? byItsName : nullptr) {
      // That demuxer opens the file only when it reads; say now if it cannot.
      const FileByteReader check(path);
      if (check.error() != 0) {
        lastError = ErrorText(check.error());
        failure = Failure::Unreadable;
        return false;
      }
      return OpenContainer(name, path, format);
    }
    auto file = std::make_unique<FileByteReader>(path);
    if (file->error() != 0) {
      lastError = ErrorText(file->error());
      failure = Failure::Unreadable;
      return false;
    }
    if (!OpenFromReader(std::move(file), name, path)) return false;
    readerIsFile = true;
    return true;
  }

  // The demuxer the caller named, in format; false (with the reason) when FFmpeg has none of
  // that name. Without a name, format stays null.
  bool NamedFormat(const AVInputFormat*& format) {
    format = nullptr;
    if (inputFormat.empty()) return true;
    format = av_find_input_format(inputFormat.c_str());
    if (!format) {
      lastError = inputFormat + ": not a format FFmpeg reads";
      return false;
    }
    return true;
  }

  bool OpenFromReader(std::unique_ptr<ByteReader> bytes, const std::string& name, const std::string& path) {
    constexpr int kBufferBytes = 64 * 1024;
    reader = std::move(bytes);
    auto* buffer = static_cast<unsigned char*>(av_malloc(kBufferBytes));
    if (!buffer) throw std::bad_alloc();
    io = avio_alloc_context(buffer, kBufferBytes, 0, this, &Impl::ReadBytes, nullptr,
                            reader->Seekable() ? &Impl::SeekBytes : nullptr);
    if (!io) {
      av_free(buffer);
      throw std::bad_alloc();
    }
    io->seekable = reader->Seekable() ? AVIO_SEEKABLE_NORMAL : 0;
    const AVInputFormat* format = nullptr;
    if (!NamedFormat(format)) {
      CloseFile();
      return false;
    }
    const int error = format ? 0 : av_probe_input_buffer2(io, &format, path.c_str(), nullptr, 0, 0);
    if (error < 0 || !format) {
      lastError = ErrorText(error < 0 ? error : AVERROR_INVALIDDATA);
      if (Stopped()) FailStopped();
      CloseFile();
      return false;
    }
    return OpenContainer(name, path, format);
  }

  static std::string StoppedText() { return "reading the video was stopped"; }
  void FailStopped() {
    lastError = StoppedText();
    failure = Failure::Stopped;
  }

  bool OpenContainer(const std::string& name, const std::string& path, const AVInputFormat* format) {
    if (IsRefusedDemuxer(format->name)) {
      lastError = Format("%s: a \"%s\" file refers to other files or addresses and is not opened", name.c_str(),
                         format->name);
      CloseFile();
      return false;
    }

    container = avformat_alloc_context();
    if (!container) throw std::bad_alloc();
    container->flags |= AVFMT_FLAG_NONBLOCK;
    container->format_whitelist = av_strdup(AllowedDemuxerList().c_str());
    container->opaque = this;
    container->interrupt_callback = AVIOInterruptCB{&Impl::InterruptCallback, this};
    defaultIoOpen = container->io_open;
    container->io_open = &Impl::GuardedIoOpen;
    if (io && !(format->flags & AVFMT_NOFILE)) {
      container->pb = io;
      container->flags |= AVFMT_FLAG_CUSTOM_IO;
    }
    fileName = name;
    localPath = path;
    refusedUrl.clear();

    AVDictionary* options = nullptr;
    av_dict_set(&options, "protocol_whitelist", "file", 0);
    // Picture demuxers would read "img%03d.png" as a numbered sequence of other files.
    av_dict_set(&options, "pattern_type", "none", 0);
    int error = avformat_open_input(&container, path.c_str(), format, &options);
    av_dict_free(&options);
    if (error < 0) {  // avformat_open_input frees the context on failure
      container = nullptr;
      lastError = refusedUrl.empty() ? ErrorText(error) : RefusedText(name);
      if (Stopped()) FailStopped();
      CloseFile();
      return false;
    }
    isImage2 = std::strcmp(container->iformat->name, "image2") == 0;

    // Refuse an absurd picture size before the probe below allocates anything for it.
    if (!VideoSizesSane(name)) return false;

    std::vector<AVDictionary*> streamOptions(container->nb_streams, nullptr);
    for (AVDictionary*& one : streamOptions) {
      av_dict_set_int(&one, "max_pixels", platform::Picture::kMaxPixels, 0);
    }
    error = avformat_find_stream_info(container, streamOptions.empty() ? nullptr : streamOptions.data());
    for (AVDictionary*& one : streamOptions) av_dict_free(&one);
    if (error < 0 || Stopped()) {
      lastError = refusedUrl.empty() ? Format("%s: could not find codec parameters", name.c_str()) : RefusedText(name);
      if (Stopped()) FailStopped();
      CloseFile();
      return false;
    }
    if (!VideoSizesSane(name)) return false;

    videoCount = 0;
    bool drawnText = false;
    for (unsigned i = 0; i < container->nb_streams; ++i) {
      const AVStream* stream = container->streams[i];
      const AVMediaType type = stream->codecpar->codec_type;
      if (type == AVMEDIA_TYPE_VIDEO) {
        // A cover picture (a song's, a clip's thumbnail) is one still picture, not video.
        if (stream->disposition & AV_DISPOSITION_ATTACHED_PIC) continue;
        // Text drawn as pictures counts only when the caller named its format.
        if (DrawsText(stream->codecpar->codec_id) && inputFormat.empty()) {
          drawnText = true;
          continue;
        }
        if (firstVideo < 0) firstVideo = static_cast<int>(i);
        ++videoCount;
      } else if (type == AVMEDIA_TYPE_AUDIO && firstAudio < 0) {
        firstAudio = static_cast<int>(i);
      } else if (type == AVMEDIA_TYPE_SUBTITLE && firstSubtitle < 0) {
        firstSubtitle = static_cast<int>(i);
      }
    }
    if (videoCount == 0 && drawnText) {
      lastError = name + ": not a video (text, which would be drawn as a picture of its characters)";
      failure = Failure::NotAVideo;
      CloseFile();
      return false;
    }
    if (firstVideo >= 0) {
      startTime = container->streams[firstVideo]->start_time;
    } else if (firstAudio >= 0) {
      startTime = container->streams[firstAudio]->start_time;
    } else {
      startTime = container->start_time;
    }
    if (startTime == AV_NOPTS_VALUE) startTime = 0;
    if (firstVideo >= 0) {
      const AVStream* video = container->streams[firstVideo];
      presentation = SanePresentationOf(*video);
      transform.Start(presentation, UsableTimeBase(video->time_base));
    }
    TakePalette();
    return true;
  }

  // The stream's presentation, with pixels taken as square where the tag would make the shown
  // picture larger than the program takes (a damaged tag; the stored size was checked).
  Presentation SanePresentationOf(const AVStream& stream) const {
    Presentation wanted = PresentationOf(*container, stream);
    const ShownSize size = ShownSizeOf(wanted, stream.codecpar->width, stream.codecpar->height);
    if (SizeIsAbsurd(size.width, size.height)) wanted.aspectNum = wanted.aspectDen = 1;
    return wanted;
  }

  // Keeps the colour table of palette video from its first video packet, then goes back to the
  // start. (Inputs that cannot go back keep their packets, and the table comes with the first.)
  void TakePalette() {
    palette.clear();
    if (firstVideo < 0 || container->streams[firstVideo]->codecpar->format != AV_PIX_FMT_PAL8) return;
    if (!container->pb || !(container->pb->seekable & AVIO_SEEKABLE_NORMAL)) return;
    for (int i = 0; i < 256; ++i) {
      if (av_read_frame(container, packet) < 0) break;
      const bool video = packet->stream_index == firstVideo;
      if (video) KeepPalette(*packet);
      av_packet_unref(packet);
      if (video) break;
    }
    av_seek_frame(container, firstVideo, startTime, AVSEEK_FLAG_BACKWARD);
  }

  void KeepPalette(const AVPacket& source) {
    std::size_t size = 0;
    const std::uint8_t* table = av_packet_get_side_data(&source, AV_PKT_DATA_PALETTE, &size);
    if (!table || size == 0) return;
    palette.assign(AVPALETTE_SIZE, 0);
    std::memcpy(palette.data(), table, std::min<std::size_t>(size, AVPALETTE_SIZE));
  }

  // Gives the kept colour table to the decoder with its first packet since it was opened or flushed.
  void GivePalette(AVPacket& next) {
    if (palette.empty()) return;
    std::size_t size = 0;
    if (av_packet_get_side_data(&next, AV_PKT_DATA_PALETTE, &size)) {
      KeepPalette(next);  // a new table from the file replaces the kept one
      paletteGiven = true;
      return;
    }
    if (paletteGiven) return;
    if (std::uint8_t* table = av_packet_new_side_data(&next, AV_PKT_DATA_PALETTE, AVPALETTE_SIZE)) {
      std::memcpy(table, palette.data(), AVPALETTE_SIZE);
      paletteGiven = true;
    }
  }

  // Opens the same input again from its start: the file anew, or the reader moved back.
  bool Reopen() {
    const std::string name = fileName;
    if (!reader || readerIsFile) return Open(name);
    std::unique_ptr<ByteReader> bytes = std::move(reader);
    const std::string path = localPath;
    ResetState();
    if (bytes->Seek(0, SEEK_SET) < 0) {
      lastError = Format("%s: cannot go back to the start", name.c_str());
      return false;
    }
    return OpenFromReader(std::move(bytes), name, path);
  }

  std::string RefusedText(const std::string& name) const {
    return Format("%s: refers to another file or address (%s), which is not opened", name.c_str(),
                  refusedUrl.c_str());
  }

  bool VideoSizesSane(const std::string& name) {
    for (unsigned i = 0; i < container->nb_streams; ++i) {
      const AVCodecParameters* parameters = container->streams[i]->codecpar;
      if (parameters->codec_type != AVMEDIA_TYPE_VIDEO) continue;
      if (SizeIsAbsurd(parameters->width, parameters->height)) {
        lastError = name + ": video " + AbsurdSizeText(parameters->width, parameters->height);
        failure = Failure::PictureTooLarge;
        CloseFile();
        return false;
      }
    }
    return true;
  }

  AVStream* VideoStream() const { return decodeStream >= 0 ? container->streams[decodeStream] : nullptr; }

  bool OpenCodec() {
    const AVStream* stream = container->streams[decodeStream];
    const AVCodecParameters* parameters = stream->codecpar;
    if (parameters->width == 0 || parameters->height == 0) {
      lastError = "frame size of codec is invalid.";
      return false;
    }
    const AVCodec* decoder = avcodec_find_decoder(parameters->codec_id);
    if (!decoder) {
      lastError = Format("Unsupported codec (id=%d) for input file stream #%d", static_cast<int>(parameters->codec_id),
                         decodeStream);
      return false;
    }
    codec = avcodec_alloc_context3(decoder);
    if (!codec) throw std::bad_alloc();
    AVDictionary* options = nullptr;
    av_dict_set_int(&options, "max_pixels", platform::Picture::kMaxPixels, 0);
    // The codec's own threads hand pictures back in the same order and with the same
    // packet times as one thread would (FFmpeg keeps each picture's packet fields).
    codec->thread_count = threadCount > 0 ? threadCount : DefaultDecoderThreads();
    transform.SetThreads(codec->thread_count);
    codec->pkt_timebase = stream->time_base;
    int error = avcodec_parameters_to_context(codec, parameters);
    if (error >= 0) error = avcodec_open2(codec, decoder, &options);
    av_dict_free(&options);
    if (error < 0) {
      CloseCodec();
      lastError = Format("Error while opening codec for input file stream #%d", decodeStream);
      return false;
    }
    draining = false;
    paletteGiven = false;
    return true;
  }

  // Takes the picture the decoder has ready into `incoming`, its pts set to its time: the
  // decoding time of the packet it came with, else the presentation time the decoder handed
  // back with it (which is that packet's presentation time). False when there was none
  // (status says why) or it was refused for its size.
  bool TakeDecoded(int& status) {
    status = avcodec_receive_frame(codec, incoming);
    if (status < 0) return false;
    if (!SizeSane(*incoming)) {
      av_frame_unref(incoming);
      status = kRefusedPicture;
      return false;
    }
    if (incoming->pkt_dts != AV_NOPTS_VALUE) incoming->pts = incoming->pkt_dts;
    return true;
  }

  // A transform that failed leaves the pictures as stored; LastError says why, once.
  void NoteTransformFailure() {
    if (transform.FailureText().empty() || transform.FailureText() == notedFailure) return;
    notedFailure = transform.FailureText();
    lastError = notedFailure;
  }

  bool SizeSane(const AVFrame& picture) {
    if (!SizeIsAbsurd(picture.width, picture.height)) return true;
    lastError = "video " + AbsurdSizeText(picture.width, picture.height);
    failure = Failure::PictureTooLarge;
    return false;
  }

  // Holds picture (its reference taken), which came through the sequence chain, instead of the
  // previous one. A picture refused for its size leaves the previous one held.
  bool Hold(AVFrame* picture, const std::string& sequenceChain) {
    if (!SizeSane(*picture)) {
      av_frame_unref(picture);
      return false;
    }
    av_frame_unref(frame);
    av_frame_move_ref(frame, picture);
    keyFrame = frame->key_frame != 0;
    const std::string pictureChain = transform.PresentChainFor(*frame);
    heldChain = sequenceChain.empty() || pictureChain.empty() ? sequenceChain + pictureChain
                                                             : sequenceChain + "," + pictureChain;
    av_frame_unref(presented);
    presentedReady = false;
    if (frame->pts == AV_NOPTS_VALUE) {
      frameTime = platform::NoTimestamp;
    } else {
      frameTime = Rescale(frame->pts - startTime, UsableTimeBase(VideoStream()->time_base), kMicrosecondBase);
    }
    pictureReady = true;
    return true;
  }

  bool ReaderAtEnd() const { return container->pb && avio_feof(container->pb); }

  bool DecodeNext() {
    if (decodeStream < 0) {
      // Without an open file there is no video stream either (firstVideo is -1 then).
      if (!container || firstVideo < 0) {
        lastError = "no video stream.";
        return false;
      }
      decodeStream = firstVideo;
    }
    if (Stopped()) {
      FailStopped();
      return false;
    }
    if (pictureReady && isImage2) return true;
    if (endOfStream) {
      lastError = "stream eof reached.";
      return false;
    }
    if (!codec && !OpenCodec()) return false;

    for (;;) {
      if (transform.Active()) {
        const int taken = transform.Take(deinterlaced);
        if (taken >= 0) return Hold(deinterlaced, transform.SequenceChain());
        if (taken == AVERROR_EOF) {
          // The transform has given out the last picture it held back.
          lastError = "stream eof reached.";
          endOfStream = true;
          return false;
        }
        // Otherwise it waits for the next picture (or gave up, and pictures come as stored).
      }
      int status = 0;
      if (TakeDecoded(status)) {
        if (!transform.Put(incoming)) {
          NoteTransformFailure();
          return Hold(incoming, "");
        }
        continue;
      }
      if (status == kRefusedPicture) return false;
      // Any status but the end: the decoder wants more input (a damaged packet is skipped).
      if (status == AVERROR_EOF || draining) {
        // Everything the decoder held back at the end of the input has been delivered.
        if (transform.Active()) {
          transform.Finish();
          continue;
        }
        lastError = "stream eof reached.";
        endOfStream = true;
        return false;
      }

      if (Stopped()) {
        FailStopped();
        return false;
      }
      const int read = av_read_frame(container, packet);
      if (read < 0) {
        // A stopped read also marks the reader's end; it is not the end of the video.
        if (Stopped()) {
          FailStopped();
          return false;
        }
        if (read == AVERROR(EAGAIN)) {
          lastError = "no data, please try again.";
          return false;
        }
        if (read == AVERROR_EOF || ReaderAtEnd()) {
          // Drain: the decoder still holds the last pictures of the file.
          avcodec_send_packet(codec, nullptr);
          draining = true;
          continue;
        }
        lastError = Format("unknown error #%d.", read);
        return false;
      }
      if (packet->stream_index == decodeStream) {
        GivePalette(*packet);
        // A packet the decoder rejects (damaged data) is dropped and reading goes on.
        avcodec_send_packet(codec, packet);
      }
      av_packet_unref(packet);
    }
  }

  bool SeekTo(platform::Microseconds time, bool atOrBefore = false) {
    if (!container) {
      lastError = "file not loaded.";
      return false;
    }
    if (isImage2) {
      lastError = "\"image2\" format cannot to be seeked.";
      return false;
    }
    // A pipe from which nothing was decoded yet (the codec opens with the first decode) is at
    // its start, where every reading of it begins; a demuxer's own search would read on through
    // the pipe for an index it cannot go back to use (Matroska's reads to the end).
    if (!codec && container->pb && !(container->pb->seekable & AVIO_SEEKABLE_NORMAL)) return StayAtTheStart();
    if (container->pb) lastError = Format("current position %lld bytes", static_cast<long long>(avio_tell(container->pb)));

    const int stream = decodeStream >= 0 ? decodeStream : firstVideo;
    const AVRational base = stream >= 0 ? UsableTimeBase(container->streams[stream]->time_base) : AVRational{1, AV_TIME_BASE};
    // FFmpeg's own rescaling (nearest unit, halves away from zero), so the time names the same
    // stream tick as it does for the ffmpeg tool.
    // (A damaged time base without a positive numerator has no usable ticks: time 0.)
    std::int64_t target =
        base.num > 0 ? av_rescale_q(std::max<platform::Microseconds>(time, 0), kMicrosecondBase, base) : 0;
    // Picture times count from the stream's start, so the target does too. The start can be
    // negative: FFmpeg moves the times of a transport stream whose clock wraps around (or is
    // about to) below zero to keep them in order.
    target += startTime;

    if (codec) avcodec_flush_buffers(codec);
    transform.Reset();
    draining = false;
    paletteGiven = false;
    endOfStream = false;
    pictureReady = false;
    keyFrame = false;
    av_frame_unref(frame);
    av_frame_unref(presented);
    presentedReady = false;
    heldChain.clear();
    frameTime = platform::NoTimestamp;

    // Reading may have hit the end before; demuxers that only move their sample index (MP4)
    // leave that mark on the reader, and the seek would look like one past the end.
    if (container->pb) container->pb->eof_reached = 0;
    int result;
    if (time > 0) {
      result = av_seek_frame(container, stream, target, atOrBefore ? AVSEEK_FLAG_BACKWARD : 0);
    } else {
      // The key frame at or before 0 is the first picture. Below a negative start the search
      // begins well before it: a transport stream's search for exactly its first time lands
      // one packet past it, and the first key frame would be skipped.
      std::int64_t first = 0;
      if (startTime < 0) {
        const std::int64_t margin = base.num > 0 ? av_rescale_q(10'000'000, kMicrosecondBase, base) : 0;
        first = startTime > std::numeric_limits<std::int64_t>::min() + margin ? startTime - margin : startTime;
      }
      result = av_seek_frame(container, stream, first, AVSEEK_FLAG_BACKWARD);
      if (result < 0) result = av_seek_frame(container, stream, target, 0);
    }
    // A stream without times (a raw H.264 stream) cannot be sought at all, and the failed
    // search leaves the reader at the end of the file. Going back to the start must still
    // work, so the file is opened afresh, which puts the reader before its first picture.
    bool reopened = false;
    if (result < 0 && time <= 0) {
      reopened = Reopen();
      if (!reopened) return false;  // Open said why; the file is closed
      result = 0;
    }
    if (Stopped()) {
      FailStopped();
      return false;
    }
    if (result < 0) {
      lastError = Format("could not seek to position %0.3f seconds", static_cast<double>(time) / 1e6);
    }
    if (container->pb) lastError = Format("seek to position %lld bytes", static_cast<long long>(avio_tell(container->pb)));
    // Right after opening, the probe may have read a small file to its end while its packets
    // are still waiting to be handed out, so the reader's end flag means nothing then.
    if (!reopened && ReaderAtEnd()) {
      endOfStream = true;
      if (result >= 0) lastError = "stream eof reached.";
      return false;
    }
    return result >= 0;
  }

  // The seek of a pipe still at its start: it stays there, and the caller reads on from the
  // first picture to where it wants to be.
  bool StayAtTheStart() {
    if (Stopped()) {
      FailStopped();
      return false;
    }
    draining = false;
    endOfStream = false;
    pictureReady = false;
    keyFrame = false;
    av_frame_unref(frame);
    frameTime = platform::NoTimestamp;
    lastError = "reading from the start";
    return true;
  }

  static AVPixelFormat TargetFormat(int bits) {
    switch (bits) {
      case 32: return AV_PIX_FMT_BGRA;
      case 24: return AV_PIX_FMT_BGR24;
      case 8: return AV_PIX_FMT_BGR8;
      default: return AV_PIX_FMT_NONE;
    }
  }

  bool CopyTo(platform::Picture& picture) {
    if (!pictureReady) {
      lastError = "picture not ready, please decode first";
      return false;
    }
    const AVPixelFormat target = TargetFormat(outputBits);
    if (target == AV_PIX_FMT_NONE) {
      lastError = Format("pictures of %d bits cannot be copied out; use 8, 24 or 32", outputBits);
      return false;
    }
    if (!presentedReady) {
      presentedAsHeld = !transform.Present(frame, presented);
      presentedReady = true;
      if (presentedAsHeld) NoteTransformFailure();
    }
    const AVFrame& shown = presentedAsHeld ? *frame : *presented;
    if (SizeIsAbsurd(shown.width, shown.height)) {
      lastError = "video " + AbsurdSizeText(shown.width, shown.height);
      return false;
    }
    // The turn moves finished pixels: the picture is converted as it stands and turned after.
    const bool turned = !(presentation.orientation == Orientation{});
    platform::Picture& converted = turned ? unturned : picture;
    const int width = shown.width;
    const int height = shown.height;
    // Reuse the pixel memory when it already has the right shape: every byte of it is
    // overwritten below.
    if (converted.width() != width || converted.height() != height || converted.depth() != outputBits) {
      converted = platform::Picture(width, height, outputBits);
    }
    if (outputBits == 8) {
      // BGR8 packs blue, green and red as 2:3:3 bits; the table spreads each to 0..255.
      auto& table = converted.colorTable();
      table.resize(256);
      for (int i = 0; i < 256; ++i) {
        table[i] = platform::Rgb{static_cast<std::uint8_t>((i & 7) * 255 / 7),
                                 static_cast<std::uint8_t>(((i >> 3) & 7) * 255 / 7),
                                 static_cast<std::uint8_t>(((i >> 6) & 3) * 255 / 3)};
      }
    }

    if (!converter.Convert(shown, target, converted.bits(), converted.stride())) {
      converted.fill(0);
      if (turned) TurnPicture(converted, presentation.orientation, picture);
      lastError = "Cannot initialize the toRGB conversion context";
      return false;
    }
    if (turned) TurnPicture(converted, presentation.orientation, picture);
    return true;
  }
};

TFFDecoder::TFFDecoder() : impl_(std::make_unique<Impl>()) {
  // The engine never prints: what went wrong comes back through LastError.
  av_log_set_level(AV_LOG_QUIET);
}
TFFDecoder::~TFFDecoder() = default;

bool TFFDecoder::LibrariesLoaded() const { return impl_->librariesLoaded; }

bool TFFDecoder::LoadLibraries(const std::string& folder) {
  impl_->libraryFolder = folder;
  const struct {
    const char* raisedText;
    const void* symbol;
    const char* fallbackName;
    unsigned version;
    int builtMajor;
  } libraries[] = {
      {"LibAVCodec not loaded.", reinterpret_cast<const void*>(&avcodec_version), "libavcodec", avcodec_version(),
       LIBAVCODEC_VERSION_MAJOR},
      {"LibAVFormat not loaded.", reinterpret_cast<const void*>(&avformat_version), "libavformat", avformat_version(),
       LIBAVFORMAT_VERSION_MAJOR},
      {"LibAVUtil not loaded.", reinterpret_cast<const void*>(&avutil_version), "libavutil", avutil_version(),
       LIBAVUTIL_VERSION_MAJOR},
      {"LibSwScale not loaded.", reinterpret_cast<const void*>(&swscale_version), "libswscale", swscale_version(),
       LIBSWSCALE_VERSION_MAJOR},
      {"LibAVFilter not loaded.", reinterpret_cast<const void*>(&avfilter_version), "libavfilter", avfilter_version(),
       LIBAVFILTER_VERSION_MAJOR},
  };
  for (const auto& library : libraries) {
    const std::string error =
        LibraryVersionError(LibraryPathOf(library.symbol, library.fallbackName), library.version, library.builtMajor);
    if (!error.empty()) {
      impl_->librariesLoaded = false;
      impl_->failedLibraryText = library.raisedText;
      impl_->lastError = error;
      return false;
    }
  }
  impl_->failedLibraryText.clear();
  impl_->librariesLoaded = true;
  return true;
}

bool TFFDecoder::OpenFile(const std::string& fileName) {
  impl_->failure = Failure::None;
  if (!impl_->librariesLoaded && !LoadLibraries(impl_->libraryFolder)) {
    throw std::runtime_error(impl_->failedLibraryText);
  }
  return impl_->Open(fileName);
}

bool TFFDecoder::OpenReader(std::unique_ptr<ByteReader> reader, const std::string& name) {
  if (!impl_->librariesLoaded && !LoadLibraries(impl_->libraryFolder)) {
    throw std::runtime_error(impl_->failedLibraryText);
  }
  impl_->failure = Failure::None;
  impl_->ResetState();
  return impl_->OpenFromReader(std::move(reader), name, name);
}

void TFFDecoder::SetStopCheck(std::function<bool()> check) { impl_->stopCheck = std::move(check); }

void TFFDecoder::SetInputFormat(const std::string& name) { impl_->inputFormat = name; }

bool TFFDecoder::GetFileInfo(TFileStreamInfo& info) {
  info = TFileStreamInfo{};
  const AVFormatContext* container = impl_->container;
  if (!container) {
    impl_->lastError = "file not loaded.";
    return false;
  }
  // The container reports its times in AV_TIME_BASE units, which are microseconds.
  static_assert(AV_TIME_BASE == 1'000'000);
  if (container->start_time != AV_NOPTS_VALUE) info.StartTime = container->start_time;
  if (container->duration != AV_NOPTS_VALUE) info.Duration = container->duration;
  info.BitRate = ClampToInt32(container->bit_rate);
  const AVDictionary* tags = container->metadata;
  std::int64_t created = 0;
  const std::string creation = Tag(tags, "creation_time");
  if (!creation.empty() && av_parse_time(&created, creation.c_str(), 0) == 0) info.Timestamp = created;
  const std::string date = Tag(tags, "date").empty() ? Tag(tags, "year") : Tag(tags, "date");
  if (!date.empty()) info.Year = std::atoi(date.c_str());
  const std::string track = Tag(tags, "track");
  if (!track.empty()) info.Track = std::atoi(track.c_str());
  info.Title = Tag(tags, "title");
  info.Author = Tag(tags, "author").empty() ? Tag(tags, "artist") : Tag(tags, "author");
  info.Copyright = Tag(tags, "copyright");
  info.Comment = Tag(tags, "comment");
  info.Album = Tag(tags, "album");
  info.Genre = Tag(tags, "genre");
  return true;
}

bool TFFDecoder::GetVideoStreamInfo(TVideoStreamInfo& info, int streamIndex) {
  info = TVideoStreamInfo{};
  const AVFormatContext* container = impl_->container;
  if (!container) {
    impl_->lastError = "file not loaded.";
    return false;
  }
  if (streamIndex < 0) {
    if (impl_->firstVideo < 0) {
      impl_->lastError = "no video stream.";
      return false;
    }
    streamIndex = impl_->firstVideo;
  } else if (streamIndex >= static_cast<int>(container->nb_streams)) {
    impl_->lastError = Format("stream index #%d is invalid.", streamIndex);
    return false;
  }
  const AVStream* stream = container->streams[streamIndex];
  const AVCodecParameters* parameters = stream->codecpar;
  if (parameters->codec_type != AVMEDIA_TYPE_VIDEO) {
    impl_->lastError = Format("stream #%d is not video stream.", streamIndex);
    return false;
  }
  const AVRational base = UsableTimeBase(stream->time_base);

  info.Language = Tag(stream->metadata, "language");
  if (AVCodecContext* described = avcodec_alloc_context3(nullptr)) {
    if (avcodec_parameters_to_context(described, parameters) >= 0) {
      char text[512] = {};
      avcodec_string(text, sizeof text, described, 0);
      info.Codec = text;
    }
    avcodec_free_context(&described);
  }
  info.StartTime = stream->start_time;
  if (stream->start_time != AV_NOPTS_VALUE) info.StartTimeMicroseconds = Rescale(stream->start_time, base, kMicrosecondBase);
  info.Duration = stream->duration;
  if (stream->duration != AV_NOPTS_VALUE) info.DurationMicroseconds = Rescale(stream->duration, base, kMicrosecondBase);
  info.BitRate = ClampToInt32(parameters->bit_rate);
  info.Height = parameters->height;
  info.Width = parameters->width;
  const Presentation presentation = impl_->SanePresentationOf(*stream);
  const ShownSize shown = ShownSizeOf(presentation, parameters->width, parameters->height);
  info.ShownWidth = shown.width;
  info.ShownHeight = shown.height;
  info.Rotation = presentation.orientation.rotation;
  info.Mirrored = presentation.orientation.mirrored;
  info.SampleAspectNum = presentation.aspectNum;
  info.SampleAspectDen = presentation.aspectDen;
  info.Range = presentation.range;
  info.Interlaced = presentation.interlaced;
  if (parameters->width != 0 && parameters->height != 0) {
    const double aspect = static_cast<double>(presentation.aspectNum) / presentation.aspectDen * parameters->width /
                          parameters->height;
    const int turn = presentation.orientation.rotation;
    info.DisplayAspect = static_cast<float>(turn == 90 || turn == 270 ? 1.0 / aspect : aspect);
  }
  info.PixelFormat = parameters->format;
  const AVRational rate =
      stream->avg_frame_rate.num != 0 && stream->avg_frame_rate.den != 0 ? stream->avg_frame_rate : stream->r_frame_rate;
  info.FrameRateNum = rate.num;
  info.FrameRateDen = rate.den;
  return true;
}

bool TFFDecoder::Seek(platform::Microseconds time) {
  impl_->failure = Failure::None;
  return impl_->SeekTo(time);
}

bool TFFDecoder::SeekAtOrBefore(platform::Microseconds time) {
  impl_->failure = Failure::None;
  return impl_->SeekTo(time, true);
}

bool TFFDecoder::DecodeNextFrame() {
  impl_->failure = Failure::None;
  return impl_->DecodeNext();
}

void TFFDecoder::SetOutputBits(int bits) {
  if (bits != 8 && bits != 15 && bits != 16 && bits != 24 && bits != 32) {
    throw std::invalid_argument(Format("Invalid BitsPixel %d", bits));
  }
  impl_->outputBits = bits;
}

int TFFDecoder::OutputBits() const { return impl_->outputBits; }

bool TFFDecoder::CopyFrameTo(platform::Picture& picture) { return impl_->CopyTo(picture); }

void TFFDecoder::SetThreadCount(int count) { impl_->threadCount = std::max(count, 0); }

bool InputFormatKnown(const std::string& name) { return !name.empty() && av_find_input_format(name.c_str()); }

int DefaultDecoderThreads() { return std::clamp(av_cpu_count(), 1, kMostDefaultDecoderThreads); }

platform::Microseconds TFFDecoder::FrameTime() const { return impl_->frameTime; }
bool TFFDecoder::EndOfStream() const { return impl_->endOfStream; }
bool TFFDecoder::PictureReady() const { return impl_->pictureReady; }
bool TFFDecoder::KeyFrame() const { return impl_->pictureReady && impl_->keyFrame; }
const std::string& TFFDecoder::LastError() const { return impl_->lastError; }
const std::string& TFFDecoder::TransformChain() const { return impl_->heldChain; }
TFFDecoder::Failure TFFDecoder::LastFailure() const { return impl_->failure; }
int TFFDecoder::VideoStreamCount() const { return impl_->videoCount; }

}  // namespace video
