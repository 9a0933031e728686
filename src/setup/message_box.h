// The message boxes of the setup program and the uninstaller: a caption, plain text and a row of
// buttons, never wider than the wizard and centred over the window that asks, with every
// character of the text drawn by the fonts the desktop has.
#pragma once

#include <QDialog>
#include <QString>
#include <QStringList>

class QFont;

namespace setup {

// The widest a box gets: the wizard's width, so a box over the wizard lies inside it.
inline constexpr int kMessageBoxMaxWidth = 494;

class MessageBox : public QDialog {
  Q_OBJECT

 public:
  // A box with `buttons` from left to right; Enter presses `default_button`, Esc and the close box
  // count as `escape_button`. Long lines wrap, at spaces where they can and anywhere else where
  // they must (a long path).
  MessageBox(QWidget* parent, const QString& caption, const QString& text, const QStringList& buttons,
             int default_button, int escape_button);

  // The index of the button pressed; the escape button's when the box was closed otherwise.
  int Answer() const { return answer_; }

 private:
  int answer_;
};

// `text` as `font` can draw it: a character that no installed font has a glyph for is replaced by
// its plain stand-in (the fullwidth comma by ", "); one that some font has is left to Qt's font
// fallback.
QString DrawableText(const QString& text, const QFont& font);

}  // namespace setup
