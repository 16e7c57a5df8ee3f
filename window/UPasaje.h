#pragma once

#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QWidget>

#include <string>

#include "transfer_run.h"
#include "waits.h"

namespace pasaje {

// The layout is drawn for 96 pixels per inch and fonts of that size. The window grows
// with the screen's logical resolution (larger fonts, QT_FONT_DPI) and shrinks, where it
// must, to fit `room`, the screen's free area, with its frame; never below half its
// size. The toolkit's own scale (QT_SCALE_FACTOR, a screen's device pixel ratio) comes
// on top, in pixels that it draws sharper.
double WindowScale(double logicalDpi, const QSize& room);

// The button's picture: the 256-colour one at 32 pixels, and the program's drawing
// rendered larger for larger scales, so that it is never enlarged from fewer pixels.
QIcon ButtonPicture();

// A push button that draws its picture (`pictureSize` pixels square) above its
// caption, `pictureGap` apart, centred together, greyed when disabled; it never
// takes the keyboard focus.
class TBotonImagen : public QPushButton {
 public:
  TBotonImagen(const QIcon& picture, int pictureSize, int pictureGap, const QString& caption, QWidget* parent);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QIcon picture_;
  int pictureSize_;
  int pictureGap_;
};

// A horizontal progress bar drawn in blocks, with a 32-bit range. A position
// outside the range is kept within it; changing the range does not move it.
// It repaints, on the next event processing, only when the number of blocks
// shown changes, so a step per row costs next to nothing.
class TBarraProgreso : public QWidget {
 public:
  explicit TBarraProgreso(QWidget* parent);

  int minimum() const { return minimum_; }
  int maximum() const { return maximum_; }
  int value() const { return value_; }
  void setMinimum(int minimum);
  void setMaximum(int maximum);
  void setValue(int value);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  int BlocksShown() const;
  QRect Inside() const { return rect().adjusted(2, 2, -2, -2); }
  int BlockWidth() const { return Inside().height() * 2 / 3; }

  int minimum_ = 0;
  int maximum_ = 100;
  int value_ = 0;
  int blocksPainted_ = 0;
};

class TModulo;
class TPasaje;

// Links the window to the data module's source query and to its runs: each
// notification of the query goes to DataSource1DataChange, each table's start to the
// label and the bar.
class TDataSource : public TRunObserver {
 public:
  explicit TDataSource(TPasaje& owner) : owner_(owner) {}
  void DataChange() override;
  void TableBegun(const std::string& tabla, int rows) override;
  void DeletionsBegun(const std::string& tabla, int64_t rows) override;
  void TableDone(const std::string&) override {}
  // The run's outcome reaches the window when the run ends.
  void TableFailed(const std::string&, const std::exception&) override {}

 private:
  TPasaje& owner_;
};

// The transfer window: one button that copies the eleven tables, a label
// naming the table being copied and a progress bar for its rows. It is made
// before the data module it works on and receives it once the module is made.
class TPasaje : public QWidget, public TWaitWatcher {
 public:
  TPasaje();

  // The window works on `modulo` from here on, and DataSource1 is bound to
  // its qOrigen. Called once, after the module is made and before it attaches;
  // the module must outlive the window's use of it.
  void BindDataSource(TModulo& modulo);

  void EjecutarClick();
  // The label and the bar for a table of `registros` rows whose copy begins.
  void PrepararTabla(const std::string& tabla, int registros);
  // The same for the deletion of a table's rows only in the destination.
  void PrepararBorrado(const std::string& tabla, int64_t registros);
  void DataSource1DataChange();

  // Shows the window in the centre of the screen.
  void ShowCentred();

  // True once the window has been asked to close.
  bool CloseRequested() const { return closeRequested_; }

  // A wait of the data module's connections: the window stays responsive, and once the
  // wait has lasted a moment the label says what it waits for, why, and how much longer,
  // and the bar fills as its time runs out. Label and bar are given back afterwards.
  void Await(const TWait& wait, const std::function<void()>& call) override;

  // The label with one line, or with a second, smaller one under it (`detail`), raised
  // so that both stand between the button and the bar.
  void ShowState(const QString& text, const QString& detail = {});

  TBotonImagen* Ejecutar;
  QLabel* Tabla;
  TBarraProgreso* Progreso;
  TDataSource DataSource1{*this};

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  TModulo* modulo_ = nullptr;
  bool closeRequested_ = false;
  bool running_ = false;  // inside a click's run, its error box included
  QRect labelPlace_;      // the label's one-line geometry
  TAsideThread aside_;    // where the data module's waits run while the window shows them
};

}  // namespace pasaje
