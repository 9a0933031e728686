#include "setup/message_box.h"

#include <QGlyphRun>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QTextLayout>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace setup {
namespace {

constexpr int kMargin = 14;

// Stand-ins for the characters of the program's texts that are not ASCII.
struct StandIn {
  char16_t character;
  const char* plain;
};
constexpr StandIn kStandIns[] = {
    {u'\uFF0C', ", "},  // fullwidth comma, which carries its own space
};

// Whether every glyph Qt lays `text` out with, fallback fonts included, is a real one
// (glyph 0 is the font's "missing" box).
bool Draws(const QString& text, const QFont& font) {
  QTextLayout layout(text, font);
  layout.beginLayout();
  layout.createLine();
  layout.endLayout();
  for (const QGlyphRun& run : layout.glyphRuns()) {
    const QList<quint32> glyphs = run.glyphIndexes();
    if (std::find(glyphs.begin(), glyphs.end(), 0u) != glyphs.end()) return false;
  }
  return true;
}

// Plain text laid out by Qt's text layout: every '\n' starts a line, and a line wider than the
// label wraps at spaces where it can and anywhere else where it must.
class WrappedText : public QLabel {
 public:
  WrappedText(const QString& text, QWidget* parent) : QLabel(text, parent) { setTextFormat(Qt::PlainText); }

  // The width the text takes unwrapped.
  int NaturalWidth() const {
    int widest = 0;
    for (const QString& line : text().split(QLatin1Char('\n'))) widest = std::max(widest, fontMetrics().horizontalAdvance(line));
    return widest + 1;
  }
  // The height the text takes wrapped at `width`.
  int HeightFor(int width) const { return static_cast<int>(std::ceil(Lay(width, nullptr))); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::WindowText));
    Lay(width(), &painter);
  }

 private:
  // Lays the text out at `width`, drawing it when `painter` is given; returns its height.
  qreal Lay(int width, QPainter* painter) const {
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    qreal y = 0;
    for (const QString& line : text().split(QLatin1Char('\n'))) {
      QTextLayout layout(line, font());
      layout.setTextOption(option);
      layout.beginLayout();
      const qreal top = y;
      for (QTextLine laid = layout.createLine(); laid.isValid(); laid = layout.createLine()) {
        laid.setLineWidth(width);
        laid.setPosition(QPointF(0, y - top));
        y += laid.height();
      }
      layout.endLayout();
      if (painter) layout.draw(painter, QPointF(0, top));
    }
    return y;
  }
};

}  // namespace

MessageBox::MessageBox(QWidget* parent, const QString& caption, const QString& text, const QStringList& buttons,
                       int default_button, int escape_button)
    : QDialog(parent), answer_(escape_button) {
  setWindowTitle(caption);
  auto* label = new WrappedText(QString(), this);
  label->setObjectName(QStringLiteral("MessageText"));
  label->setText(DrawableText(text, label->font()));
  const int widest = (parent ? std::min(parent->window()->width(), kMessageBoxMaxWidth) : kMessageBoxMaxWidth) - 2 * kMargin;
  const int width = std::min(label->NaturalWidth(), widest);
  label->setFixedSize(width, label->HeightFor(width));

  auto* row = new QHBoxLayout;
  row->addStretch();
  for (int i = 0; i < buttons.size(); ++i) {
    auto* button = new QPushButton(buttons[i], this);
    button->setDefault(i == default_button);
    if (i == default_button) button->setFocus();
    connect(button, &QPushButton::clicked, this, [this, i] {
      answer_ = i;
      accept();
    });
    row->addWidget(button);
  }
  row->addStretch();
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(kMargin, kMargin, kMargin, kMargin);
  column->setSpacing(kMargin);
  column->addWidget(label);
  column->addLayout(row);
  column->setSizeConstraint(QLayout::SetFixedSize);
  // Esc and the close box reject the box, which leaves the escape button's answer.
  connect(this, &QDialog::rejected, this, [this, escape_button] { answer_ = escape_button; });
}

QString DrawableText(const QString& text, const QFont& font) {
  QString drawable = text;
  for (const StandIn& stand_in : kStandIns) {
    const QChar character(stand_in.character);
    if (drawable.contains(character) && !Draws(QString(character), font)) {
      drawable.replace(character, QString::fromUtf8(stand_in.plain));
    }
  }
  return drawable;
}

}  // namespace setup
