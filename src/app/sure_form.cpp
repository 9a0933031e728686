#include "app/sure_form.h"

#include <algorithm>

#include <QFont>
#include <QFontMetrics>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>

#include "app/build_settings.h"
#include "controls/button_art.h"
#include "controls/look.h"
#include "controls/pip_button.h"
#include "controls/pip_image.h"
#include "controls/window_frame.h"

namespace app {
namespace {

namespace look = controls::look;

constexpr int kBoxWidth = 380;
constexpr int kBoxHeight = 218;
constexpr int kBandHeight = 24;
// Room for the text: from Label1's corner to the box's right margin and to the line above
// the answer buttons.
constexpr int kTextLeft = 72;
constexpr int kTextTop = 70;
constexpr int kTextRight = kBoxWidth - 14;
constexpr int kTextBottom = 134;

// Rows of the answer sprite.
constexpr int kRowOk = 58;
constexpr int kRowCancel = 87;
constexpr int kRowYesAll = 174;
constexpr int kRowNo = 203;

Tsure_Form* registeredBox = nullptr;

// The box's surface: body, title band with the product name, a notice mark, the outline.
QImage SureBackground(qreal ratio) {
  QImage image = look::Canvas(kBoxWidth, kBoxHeight, ratio);
  image.fill(look::kWindowBody);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::TextAntialiasing);
  painter.fillRect(QRect(0, 0, kBoxWidth, kBandHeight), look::kTitleBand);
  painter.setPen(look::kGroupBorder);
  painter.drawLine(QPointF(0, kBandHeight - 0.5), QPointF(kBoxWidth, kBandHeight - 0.5));
  painter.setPen(look::kInfoText);
  painter.setFont(look::SansPixels(12, true));
  painter.drawText(QRect(12, 1, 280, kBandHeight - 1), Qt::AlignLeft | Qt::AlignVCenter,
                   QString::fromUtf8(build::kProductName));
  // The notice mark: an accent disc with an exclamation, left of the text.
  painter.setPen(Qt::NoPen);
  painter.setBrush(look::kAccent);
  painter.drawEllipse(QRectF(22, 64, 36, 36));
  painter.setBrush(QColor(255, 255, 255));
  painter.drawRoundedRect(QRectF(38, 71, 4, 15), 2, 2);
  painter.drawEllipse(QRectF(38, 89, 4, 4));
  // A quiet band behind the answer buttons.
  painter.setPen(look::kGroupBorder);
  painter.drawLine(QPointF(16, 136.5), QPointF(kBoxWidth - 16, 136.5));
  painter.setPen(QPen(look::kOutline, 1));
  painter.setBrush(Qt::NoBrush);
  // The outline starts one pixel in from the top left corner, like the window's region.
  painter.drawRoundedRect(QRectF(1.5, 1.5, kBoxWidth - 2, kBoxHeight - 2), 4.5, 4.5);
  return image;
}

}  // namespace

QImage MessageButtonSprite(qreal devicePixelRatio) {
  const int cellWidth = Tsure_Form::kButtonWidth;
  const int cellHeight = Tsure_Form::kButtonHeight;
  QImage sprite = look::Canvas(3 * cellWidth, kRowNo + cellHeight, devicePixelRatio);
  sprite.fill(look::kWindowBody);
  struct Row {
    int y;
    const char* text;
    controls::ButtonKind kind;
  };
  const Row rows[] = {
      {kRowOk, "OK", controls::ButtonKind::Primary},
      {kRowCancel, "Cancel", controls::ButtonKind::Standard},
      {kRowYesAll, "Yes to all", controls::ButtonKind::Standard},
      {kRowNo, "No", controls::ButtonKind::Standard},
  };
  QPainter painter(&sprite);
  for (const Row& row : rows) {
    controls::ButtonArt art;
    art.size = QSize(cellWidth, cellHeight);
    art.text = QString::fromUtf8(row.text);
    art.kind = row.kind;
    art.background = look::kWindowBody;
    const QImage strip = controls::MakeButtonStrip(art, devicePixelRatio);
    // Normal, hover and pressed; the strip's fourth (disabled) state is not used.
    painter.drawImage(QPointF(0, row.y), strip,
                      QRectF(0, 0, 3 * cellWidth * devicePixelRatio, cellHeight * devicePixelRatio));
  }
  return sprite;
}

QString FitMessageLines(const QString& text, const QFontMetrics& metrics, int width, int maxLines) {
  QStringList fitted;
  for (const QString& line : text.split(QLatin1Char('\n'))) {
    QString rest = line;
    while (rest.size() > 1 && metrics.horizontalAdvance(rest) > width) {
      // The longest head that fits (at least one character), moved back to just after a space
      // or a slash when the head holds one.
      int cut = 1;
      while (cut < rest.size() && metrics.horizontalAdvance(rest.left(cut + 1)) <= width) ++cut;
      int breakAt = cut;
      for (int i = cut; i > 1; --i) {
        const QChar c = rest.at(i - 1);
        if (c == QLatin1Char(' ') || c == QLatin1Char('/') || c == QLatin1Char('\\')) {
          breakAt = i;
          break;
        }
      }
      fitted << rest.left(breakAt);
      rest = rest.mid(breakAt);
    }
    fitted << rest;
  }
  if (maxLines > 0 && fitted.size() > maxLines) {
    fitted = fitted.mid(0, maxLines);
    QString& last = fitted.last();
    const QString mark(QChar(0x2026));
    while (!last.isEmpty() && metrics.horizontalAdvance(last + mark) > width) last.chop(1);
    last += mark;
  }
  return fitted.join(QLatin1Char('\n'));
}

void SetSureForm(Tsure_Form* box) { registeredBox = box; }

Tsure_Form* SureForm() { return registeredBox; }

QPoint CentredOver(const QRect& caller, const QSize& boxSize) {
  return {caller.left() + caller.width() / 2 - boxSize.width() / 2,
          caller.top() + caller.height() / 2 - boxSize.height() / 2};
}

Tsure_Form::Tsure_Form(QWidget* parent) : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint) {
  setObjectName(QStringLiteral("sure_Form"));
  setWindowTitle(QString::fromUtf8(build::kProductName));
  setModal(true);
  setFixedSize(kBoxWidth, kBoxHeight);
  setMask(controls::RoundedOutline(QRect(1, 1, width() - 1, height() - 1)));
  sprite_ = MessageButtonSprite(devicePixelRatioF());

  Image1 = new QLabel(this);
  Image1->setObjectName(QStringLiteral("Image1"));
  Image1->setGeometry(rect());
  Image1->setPixmap(QPixmap::fromImage(SureBackground(devicePixelRatioF())));
  new controls::TWindowDragger(Image1);

  Label1 = new QLabel(this);
  Label1->setObjectName(QStringLiteral("Label1"));
  // Never rich text: a file name such as "<b>x</b>.png" shows as typed.
  Label1->setTextFormat(Qt::PlainText);
  Label1->setWordWrap(false);
  Label1->setAttribute(Qt::WA_TranslucentBackground);
  Label1->setFont(look::SansPixels(12));
  Label1->setStyleSheet(QStringLiteral("QLabel#Label1 { color: %1; background: transparent; }")
                            .arg(look::kInfoText.name()));
  Label1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  Label1->move(kTextLeft, kTextTop);

  auto answer = [this](const char* name) {
    auto* button = new controls::TPipImage(this);
    button->setObjectName(QLatin1String(name));
    button->resize(kButtonWidth, kButtonHeight);
    button->move(0, kButtonTop);
    button->hide();
    return button;
  };
  OK_button = answer("OK_button");
  YESALL_button = answer("YESALL_button");
  NO_button = answer("NO_button");
  cancel_button = answer("cancel_button");
  Wire(OK_button, kRowOk, MessageAnswer::Ok);
  Wire(YESALL_button, kRowYesAll, MessageAnswer::YesToAll);
  Wire(NO_button, kRowNo, MessageAnswer::No);
  Wire(cancel_button, kRowCancel, MessageAnswer::Cancel);

  PipButton2 = new controls::TPipButton(this);
  PipButton2->setObjectName(QStringLiteral("PipButton2"));
  controls::ButtonArt close;
  close.size = QSize(56, 22);
  close.glyph = controls::Glyph::Close;
  close.kind = controls::ButtonKind::FlatDanger;
  close.background = look::kTitleBand;
  QImage closeStrip = controls::MakeButtonStrip(close, devicePixelRatioF());
  {
    // The button's top row lies on the window's outline: it carries the outline along.
    QPainter painter(&closeStrip);
    painter.setPen(QPen(look::kOutline, 1));
    painter.drawLine(QPointF(0, 0.5), QPointF(closeStrip.width() / closeStrip.devicePixelRatio(), 0.5));
  }
  PipButton2->setPicture(closeStrip);
  PipButton2->move(316, 1);
  connect(PipButton2, &controls::TPipButton::OnClick, this, &Tsure_Form::PipButton2Click);
}

Tsure_Form::~Tsure_Form() {
  if (registeredBox == this) registeredBox = nullptr;
}

void Tsure_Form::Wire(controls::TPipImage* button, int spriteRow, MessageAnswer answer) {
  button->setProperty("spriteRow", spriteRow);
  PaintCell(button, CellNormal);
  connect(button, &controls::TPipImage::OnMouseEnter, this, [this, button] { PaintCell(button, CellHover); });
  connect(button, &controls::TPipImage::OnMouseLeave, this, [this, button] { PaintCell(button, CellNormal); });
  connect(button, &controls::TPipImage::OnMouseDown, this, [this, button](QMouseEvent* event) {
    if (event->button() == Qt::RightButton) return;
    PaintCell(button, CellPressed);
  });
  connect(button, &controls::TPipImage::OnMouseUp, this, [this, button, answer](QMouseEvent* event) {
    if (event->button() == Qt::RightButton) return;
    // The label holds the mouse from press to release: a release away from the button
    // takes the press back.
    if (!button->rect().contains(event->position().toPoint())) {
      PaintCell(button, CellNormal);
      return;
    }
    PaintCell(button, CellHover);
    Answered(answer);
  });
}

void Tsure_Form::PaintCell(controls::TPipImage* button, Cell cell) {
  const int row = button->property("spriteRow").toInt();
  const qreal ratio = sprite_.devicePixelRatio();
  QImage picture = sprite_.copy(QRectF(cell * kButtonWidth * ratio, row * ratio, kButtonWidth * ratio,
                                       kButtonHeight * ratio).toRect());
  picture.setDevicePixelRatio(ratio);
  button->setPixmap(QPixmap::fromImage(picture));
  button->setProperty("cell", static_cast<int>(cell));
}

void Tsure_Form::FormActivate() {
  Answer = MessageAnswer::Closed;
  for (controls::TPipImage* button : {OK_button, YESALL_button, NO_button, cancel_button}) {
    PaintCell(button, CellNormal);
    button->hide();
  }
  auto place = [](controls::TPipImage* button, int left) {
    button->move(left, kButtonTop);
    button->show();
  };
  switch (Mode) {
    case MessageMode::OkCancel:
      place(OK_button, 96);
      place(cancel_button, 192);
      break;
    case MessageMode::OkOnly:
      place(OK_button, 142);
      break;
    case MessageMode::Overwrite:
      place(OK_button, 32);
      place(YESALL_button, 107);
      place(NO_button, 182);
      place(cancel_button, 257);
      break;
  }
  // Carriage returns break lines; a "\r\n" pair is one break.
  QString text = Text;
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  const int lineHeight = std::max(1, Label1->fontMetrics().lineSpacing());
  const QString fitted = FitMessageLines(text, Label1->fontMetrics(), kTextRight - kTextLeft,
                                         std::max(1, (kTextBottom - kTextTop) / lineHeight));
  // The whole text stays at hand as the tooltip when it had to be broken or shortened, unless
  // the caller gave a hint for it.
  Label1->setToolTip(!Hint.isEmpty() ? Hint : fitted != text ? text : QString());
  Label1->setText(fitted);
  Label1->adjustSize();
  Label1->raise();
}

void Tsure_Form::PipButton2Click() { close(); }

void Tsure_Form::showEvent(QShowEvent* event) {
  // Every showing by the program; not the window system's restoring of a minimised box.
  if (!event->spontaneous()) FormActivate();
  QDialog::showEvent(event);
}

void Tsure_Form::Answered(MessageAnswer answer) {
  Answer = answer;
  close();
}

}  // namespace app
