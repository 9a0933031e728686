// The output window: the frame strip and its looping preview, delay and repeats, the output
// format with its options, the destination folder, and the start button that writes the files.
#pragma once

#include <QAbstractScrollArea>
#include <QDialog>
#include <QImage>
#include <QString>

#include <array>
#include <cstdint>
#include <optional>

#include "output/choices.h"
#include "output/frame_strip.h"
#include "output/conversion.h"
#include "output/still_options.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QRadioButton;
class QSlider;
class QSpinBox;
class QTimer;

namespace controls {
class TPaintBox;
class TPipButton;
}  // namespace controls

namespace app {

struct MainState;

// The items of ani_delay1: a preset's text up to its first space is the delay it gives.
inline constexpr const char* kDelayPresets[] = {"No Time Delay", "0.05 Sec.", "0.1 Sec.", "0.5 Sec.",
                                                "0.8 Sec.",      "1 Sec.",    "2 Sec.",   "5 Sec."};

// The last item of ani_delay1: the delays play the stretch in real time at the images per
// second (each frame 1/rate s, the rounding to 1/100 s carried from frame to frame).
inline constexpr const char* kRealTimeItem = "Real time";

// What the delay field shows for "Real time": one image's delay at the rate, in hundredths
// of a second as a GIF keeps it (at least 0.02), in normal decimal form ("0.07" for 15).
QString RealTimeDelayText(double imagesPerSecond);

// The delay text a preset gives: its text up to the first space read as a number (0 when it
// is not one), in normal decimal form ("0.05 Sec." gives "0.05", "No Time Delay" gives "0").
QString DelayTextForPreset(const QString& preset);

// The destination folder as typed, made ready for use: surrounding blanks dropped, a leading
// "~/" (or a lone "~") taken as the home folder. Nothing when the result is a relative path,
// which would depend on the folder the program happened to start in.
std::optional<QString> ResolveDestinationFolder(const QString& typed, const QString& home);

// The estimated size of a file as the output window shows it: "about 900 bytes", "about 340 KiB",
// "about 1.2 MiB", "about 4.7 GiB" (powers of 1024, as the command line's sizes).
QString AboutSizeText(std::uint64_t bytes);

// The strip: a scroll area whose content is IncludedCount thumbnails side by side. Only the
// thumbnails in view are painted, so a strip of any length needs no widget that wide.
class TFrameStrip : public QAbstractScrollArea {
  Q_OBJECT

 public:
  explicit TFrameStrip(QWidget* parent = nullptr);

  // The frames and counters to show (not owned); null shows nothing.
  void SetStrip(const output::FrameList* frames, const output::StripCounters* counters);
  // The strip's width in pixels (PaintBox2's width): IncludedCount x 100.
  qint64 ContentWidth() const;
  // Recomputes the scroll range from the counters and repaints.
  void Refresh();
  void ScrollToStart();
  void ScrollToEnd();
  int ScrollPosition() const;
  // Entries painted by the last paint, in order (for tests and the look of the strip).
  const std::vector<std::size_t>& LastPainted() const { return lastPainted_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;

 private:
  void UpdateRange();
  const output::FrameList* frames_ = nullptr;
  const output::StripCounters* counters_ = nullptr;
  std::vector<std::size_t> lastPainted_;
};

// The output window, 476 x 640, borderless with a rounded outline, shown modally by the
// convert command after an extraction that was not cancelled.
class TRUN_FORM : public QDialog {
  Q_OBJECT

 public:
  // Shows and edits the frames of `conversion`, sets its plan's output choices and runs its
  // generation; `state` gives the program's folder (Setup.ini). Neither is owned.
  TRUN_FORM(output::Conversion& conversion, MainState& state, QWidget* parent = nullptr);
  ~TRUN_FORM() override;

  // The two panels drawn on the background: the strip and preview above, the settings below.
  // Every control but the close button sits inside one of them.
  static QRect StripPanel();
  static QRect SettingsPanel();

  QLabel* Image1;
  controls::TPipButton* PipButton2;  // close
  QLabel* Label17;                   // "Total N frames."
  controls::TPaintBox* PaintBox3;    // the preview
  controls::TPipButton* PipButton3;  // add one at the start
  controls::TPipButton* PipButton4;  // remove one at the start
  controls::TPipButton* PipButton9;  // add ten at the start
  controls::TPipButton* PipButton10; // remove ten at the start
  controls::TPipButton* PipButton5;  // add one at the end
  controls::TPipButton* PipButton6;  // remove one at the end
  controls::TPipButton* PipButton11; // add ten at the end
  controls::TPipButton* PipButton12; // remove ten at the end
  TFrameStrip* ScrollBox1;           // its viewport is PaintBox2
  QWidget* PaintBox2;
  QLabel* Label12;
  QComboBox* ani_delay1;
  QLineEdit* ani_delay;
  QLabel* Label18;
  QComboBox* CycleTimes;
  controls::TPipButton* PipButton7;  // preview play
  controls::TPipButton* PipButton8;  // preview stop
  QLabel* Label1;
  QRadioButton* RadioButton1;        // "Original Image Folder"
  QRadioButton* RadioButton2;        // "To Folder "
  QLineEdit* Edit1;
  controls::TPipButton* openfolderbutton;
  QLabel* Label2;
  QLabel* Label3;
  QComboBox* ComboBox1;              // output format
  QGroupBox* gif_setup;
  QLabel* Label14;
  QComboBox* ComboBox2;              // GIF quality
  QCheckBox* DitherColor;
  QGroupBox* jpeg_setup;
  QSlider* jpeg_quality;
  QLabel* Label8;
  QLabel* Label5;
  QLabel* Label6;
  QLabel* Label7;
  QGroupBox* bmp_setup;
  QRadioButton* bmp_bw;
  QRadioButton* bmp_bw1;
  QRadioButton* bmp_16;
  QRadioButton* bmp_256;
  QRadioButton* bmp_24;
  QGroupBox* tga_setup;
  QRadioButton* tga_bw;
  QRadioButton* tga_256;
  QRadioButton* tga_24;
  QCheckBox* tga_comession;
  QGroupBox* TIF_SETUP;
  QRadioButton* TIF_BW;
  QRadioButton* TIF_256;
  QRadioButton* TIF_24;
  QLabel* Label9;
  QComboBox* TIF_COMBOBOX1;
  QGroupBox* ICO_SETUP;
  QCheckBox* ico_tc;
  controls::TPaintBox* ico_c;        // the transparent colour's swatch
  QLabel* Label11;
  QRadioButton* ico_16;
  QRadioButton* ico_256;
  QRadioButton* ico_32;
  QWidget* Panel1;
  QLabel* Label10;
  QRadioButton* ico_size_16;
  QRadioButton* ico_size_32;
  QRadioButton* ico_size_64;
  QLabel* Label13;
  QLabel* Label15;
  QLabel* Label16;
  QLabel* Label4;
  QProgressBar* Gauge1;
  controls::TPipButton* PipButton1;  // start / stop
  QTimer* Timer2;                    // the preview clock
  // Animated WebP: quality, compression, effort, sharp colour.
  QGroupBox* webp_setup;
  QLabel* webp_quality_label;
  QSlider* webp_quality;
  QComboBox* webp_mode;
  QLabel* webp_effort_label;
  QSpinBox* webp_effort;
  QCheckBox* webp_sharp;
  // Animated PNG: colours and dithering.
  QGroupBox* apng_setup;
  QComboBox* apng_colors;
  QCheckBox* apng_dither;
  // Animated AVIF: quality, effort, 4:4:4.
  QGroupBox* avif_setup;
  QLabel* avif_quality_label;
  QSlider* avif_quality;
  QLabel* avif_effort_label;
  QSpinBox* avif_effort;
  QCheckBox* avif_full;

  // Strip and preview state, set by every extraction.
  output::StripCounters Strip;
  output::PreviewState Preview;
  std::uint16_t LoopCount = 0;
  QColor IcoTransparentColor{255, 255, 255};  // ico_c's fill
  QColor ColorDialogColor{0, 0, 0};           // ColorDialog1's colour, kept between uses
  // The preview's current picture: the entry drawn last (none before the first tick).
  std::optional<std::size_t> PreviewShown;
  // "Real time" is chosen and the delay field still shows what it put there: the run gives
  // the frames real-time delays.
  bool RealTime = false;
  // What the last run did (for the windows and tests).
  output::GenerationResult LastResult;

  // Called after every extraction: strip, counters, preview reset and started, label, scroll.
  void PrepareStrip(const output::StripCounters& counters);

  // Handlers.
  void FormShow();
  void FormActivate();
  void RadioButton1Click();
  void RadioButton2Click();
  void Edit1Click();
  void openfolderbuttonClick();
  void ComboBox1Change();
  void ani_delay1Select();
  void ani_delayChange();
  void CycleTimesSelect();
  void jpeg_qualityChange();
  void ico_cMouseDown();
  void PipButton1Click();
  void PipButton2Click();
  void StripButtonClick(output::StripButton button);
  void PipButton7Click();
  void PipButton8Click();
  void Timer2Timer();
  void PaintBox3Paint(QPainter& painter);

  // The current choices as the engine reads them.
  output::OutputFormat SelectedFormat() const;
  output::GifQuality SelectedQuality() const;
  output::CycleItem SelectedCycle() const;
  output::StillImageOptions StillOptions() const;
  output::AnimatedImageOptions AnimatedOptions() const;
  // The window's choices given to the conversion's plan, the destination as typed (Start
  // resolves it first); the first choice the plan refuses, or None.
  output::PlanError PlanSettings(const QString& folder);

  // The estimated size of the animated GIF the current settings give, inside gif_setup: shown
  // once the strip is built, judged from a few of its frames at output size with the effect
  // (the kept output pictures, else a few decoded again), refreshed a moment after the
  // quality, the dithering or the included frames change, so choosing never waits on it.
  QLabel* gif_size;
  QLabel* anim_size;                          // the same for WebP, APNG and AVIF, inside the shown page
  QTimer* SizeTimer;                          // single shot: the estimate after the last change
  std::optional<std::uint64_t> SizeEstimate;  // bytes; none while no estimate is shown
  void ScheduleSizeEstimate();
  void UpdateSizeEstimate();

 signals:
  // A run named a file (the main window keeps it as LastOutputPath).
  void OutputNamed(const QString& path);

 public slots:
  void reject() override;

 protected:
  void showEvent(QShowEvent* event) override;
  void changeEvent(QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void CreateControls();
  void ShowFormatBox(int index, bool withHints);
  // The page of the format options a format has (null when it has none).
  QGroupBox* FormatBox(output::FormatOptions options) const;
  void RefreshStrip(bool toEnd);
  void SetStripButtonsEnabled(bool enabled);
  void SaveSettings();
  // "Cycle" is the file's play count; an AVIF of this system's libavif always repeats endlessly.
  void UpdateCycleForFormat();
  void AnimationQualityChange();
  QString SetupIniPath() const;

  output::Conversion& conversion_;
  MainState& state_;
  QString realTimeText_;  // what "Real time" put into the delay field
  std::array<controls::TPipButton*, output::kStripButtonCount> stripButtons_{};
  // The radio buttons of each option in the order of its table.
  std::array<QRadioButton*, std::size(output::kBmpColorChoices)> bmpColors_{};
  std::array<QRadioButton*, std::size(output::kLayeredColorChoices)> tgaColors_{};
  std::array<QRadioButton*, std::size(output::kLayeredColorChoices)> tifColors_{};
  std::array<QRadioButton*, std::size(output::kIcoColorChoices)> icoColors_{};
  std::array<QRadioButton*, std::size(output::kIcoSizeChoices)> icoSizes_{};
  // The start button's two faces: "Start", and "Stop" while a run goes on.
  QImage startFace_;
  QImage stopFace_;
  // The window was asked to close while a run went on: the run stops, and the window says
  // what was written and closes once it has ended.
  bool closeAfterRun_ = false;
};

}  // namespace app
