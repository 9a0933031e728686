/*
 * Builds the program's shared look: it mixes colours, makes pictures sized for the screen's pixel
 * ratio, makes fonts sized in pixels, and installs the style, font and style sheet on the
 * application. ApplyApplicationLook works in a fixed order. It registers the resource file first,
 * so the sheet's url(:/look/...) pictures resolve. Then it sets the Fusion style and the font, and
 * puts the style sheet on top last.
 */
#include "controls/look.h"

#include <QApplication>
#include <QFont>
#include <QStyleFactory>

// The style sheet's arrow and check pictures live in a resource file of this static library.
static void InitLookResources() { Q_INIT_RESOURCE(look); }

namespace controls::look {

QColor Mix(const QColor& a, const QColor& b, double amount) {
  // Each channel moves from a towards b by `amount` and is rounded half up through the +0.5 before
  // truncation: red 0 to 255 at 0.5 gives 127.5 + 0.5, so 128. Alpha is not mixed, so the result
  // is opaque.
  auto channel = [amount](int x, int y) { return static_cast<int>(x + (y - x) * amount + 0.5); };
  return QColor(channel(a.red(), b.red()), channel(a.green(), b.green()), channel(a.blue(), b.blue()));
}

// The [role="..."] selectors match a dynamic "role" property set on the widget ("info", "section",
// "time", "flat"). Qt reads such properties when it polishes the widget, so changing one later
// needs the widget's style re-polished. The arrow and check pictures come from the :/look resource
// that InitLookResources registers.
QString ApplicationStyleSheet() {
  return QStringLiteral(R"(
QLabel { background: transparent; color: #60636a; }
QLabel[role="info"] { color: #222428; }
QLabel[role="section"] { color: #222428; font-weight: bold; }
QLineEdit, QSpinBox, QDoubleSpinBox, QComboBox {
  background: #ffffff; color: #222428; border: 1px solid #c8cad0; border-radius: 4px;
  padding: 1px 4px; selection-background-color: #2684ff; min-height: 18px;
}
QLineEdit:focus, QSpinBox:focus, QDoubleSpinBox:focus, QComboBox:focus { border: 1px solid #2684ff; }
QLineEdit:read-only { background: #fafafa; }
QLineEdit[role="time"] { padding: 0px; border-radius: 3px; min-height: 0px; }
QSpinBox, QDoubleSpinBox { padding-right: 16px; }
QSpinBox::up-button, QDoubleSpinBox::up-button, QSpinBox::down-button, QDoubleSpinBox::down-button {
  width: 15px; border-left: 1px solid #e0e1e5; background: #f6f6f7;
}
QSpinBox::up-button, QDoubleSpinBox::up-button { subcontrol-position: top right; border-top-right-radius: 4px; }
QSpinBox::down-button, QDoubleSpinBox::down-button { subcontrol-position: bottom right; border-bottom-right-radius: 4px; }
QSpinBox::up-button:hover, QDoubleSpinBox::up-button:hover, QSpinBox::down-button:hover,
QDoubleSpinBox::down-button:hover { background: #e3eefe; }
QSpinBox::up-arrow, QDoubleSpinBox::up-arrow { image: url(:/look/arrow-up.png); width: 8px; height: 5px; }
QSpinBox::down-arrow, QDoubleSpinBox::down-arrow { image: url(:/look/arrow-down.png); width: 8px; height: 5px; }
QSpinBox::up-arrow:disabled, QDoubleSpinBox::up-arrow:disabled, QSpinBox::down-arrow:disabled,
QDoubleSpinBox::down-arrow:disabled { image: none; }
QComboBox::drop-down { width: 20px; border: none; border-left: 1px solid #e0e1e5; }
QComboBox::down-arrow { image: url(:/look/arrow-down.png); width: 8px; height: 5px; }
QComboBox QAbstractItemView { background: #ffffff; border: 1px solid #c8cad0; selection-background-color: #2684ff; }
QCheckBox, QRadioButton { background: transparent; color: #222428; spacing: 6px; }
QCheckBox::indicator, QRadioButton::indicator { width: 13px; height: 13px; border: 1px solid #b4b7be; background: #ffffff; }
QCheckBox::indicator { border-radius: 3px; }
QRadioButton::indicator { border-radius: 7px; }
QCheckBox::indicator:hover, QRadioButton::indicator:hover { border-color: #2684ff; }
QCheckBox::indicator:checked { background: #2684ff; border-color: #1662cc; image: url(:/look/check.png); }
QRadioButton::indicator:checked {
  border-color: #1662cc;
  background: qradialgradient(cx:0.5, cy:0.5, radius:0.5, fx:0.5, fy:0.5, stop:0 #2684ff, stop:0.5 #2684ff, stop:0.56 #ffffff, stop:1 #ffffff);
}
QPushButton[role="flat"] {
  background: #ffffff; color: #3a3e46; border: 1px solid #c8cad0; border-radius: 3px; padding: 0px;
  font-size: 11px;
}
QPushButton[role="flat"]:hover { background: #e3eefe; border-color: #2684ff; }
QPushButton[role="flat"]:pressed { background: #c9defd; }
QPushButton[role="flat"]:disabled { color: #a8abb2; border-color: #dcdde1; }
QToolTip { color: #222428; background: #ffffff; border: 1px solid #c8cad0; }
)");
}

QImage Canvas(int width, int height, qreal ratio) {
  // The size in device pixels is the window size times the ratio, rounded: 100 x 50 at ratio 1.5
  // gives a 150 x 75 image. Its pixels are left unfilled.
  QImage image(qRound(width * ratio), qRound(height * ratio), QImage::Format_RGB32);
  // With the ratio set, a painter on the image works in the 100 x 50 window units and draws it at
  // that logical size.
  image.setDevicePixelRatio(ratio);
  return image;
}

QFont SansPixels(int pixels, bool bold) {
  QFont font(QStringLiteral("Sans Serif"));
  // A pixel size, unlike a point size, does not follow the screen's DPI setting, so text keeps its
  // place in pictures laid out in pixels.
  font.setPixelSize(pixels);
  font.setBold(bold);
  return font;
}

void ApplyApplicationLook(QApplication& app) {
  // Must come before the style sheet is set, or the sheet's resource pictures are not found.
  InitLookResources();
  // Where Fusion cannot be created, the current style stays; setStyle makes the application the
  // style's owner.
  if (QStyle* fusion = QStyleFactory::create(QStringLiteral("Fusion"))) app.setStyle(fusion);
  // Starts from the application's font so its other attributes are kept and only family and size
  // change.
  QFont font = app.font();
  font.setFamily(QStringLiteral("Sans Serif"));
  font.setPixelSize(kCaptionPixels);
  app.setFont(font);
  app.setStyleSheet(ApplicationStyleSheet());
}

}  // namespace controls::look
