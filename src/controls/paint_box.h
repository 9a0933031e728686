// The paint box: a plain surface whose owner draws it and hears its mouse presses.
#pragma once

#include <QWidget>
#include <functional>

namespace controls {

// Calls OnPaint with a painter on every repaint; raises OnMouseDown on a press.
class TPaintBox : public QWidget {
  Q_OBJECT

 public:
  explicit TPaintBox(QWidget* parent = nullptr) : QWidget(parent) {}

  std::function<void(QPainter&)> OnPaint;

 signals:
  void OnMouseDown(QMouseEvent* event);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
};

}  // namespace controls
