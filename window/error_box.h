#pragma once

#include <QMessageBox>

class QScrollArea;

namespace pasaje {

// The error box as QMessageBox draws it, fitted to the screen whatever the scale: its
// text wrapped to the screen's width, and scrolled when taller than the screen allows,
// so that its button always stays on the screen.
class TErrorBox : public QMessageBox {
 public:
  TErrorBox(const QString& caption, const QString& text);

  // The text's scroll area: scrolls only when the text is taller than the screen allows.
  QScrollArea* TextArea() const { return area_; }

 protected:
  void showEvent(QShowEvent* event) override;
  // QMessageBox sizes itself again on some events (a window system's own, a font's
  // change): the box is fitted again after it.
  bool event(QEvent* event) override;

 private:
  void FitScreen();

  QScrollArea* area_ = nullptr;
  QSize fitted_;
  bool fitting_ = false;
};

}  // namespace pasaje
