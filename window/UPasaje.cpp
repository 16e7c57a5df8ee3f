#include "UPasaje.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionButton>
#include <qdrawutil.h>

#include <algorithm>
#include <cstdint>

#include "UModulo.h"
#include "windowing.h"

namespace pasaje {
namespace {

constexpr int kPictureGap = 4;
constexpr int kBlockGap = 2;

}  // namespace

TBotonImagen::TBotonImagen(const QPixmap& picture, const QString& caption, QWidget* parent)
    : QPushButton(caption, parent), picture_(picture) {
  setFocusPolicy(Qt::NoFocus);
}

void TBotonImagen::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  QStyleOptionButton option;
  initStyleOption(&option);
  option.text.clear();
  option.icon = QIcon();
  style()->drawControl(QStyle::CE_PushButtonBevel, &option, &painter, this);

  const QPixmap shown = isEnabled() ? picture_ : QIcon(picture_).pixmap(picture_.size(), QIcon::Disabled);
  const QFontMetrics metrics(font());
  const int textHeight = metrics.height();
  const int top = (height() - picture_.height() - kPictureGap - textHeight) / 2;
  const int shift = isDown() ? 1 : 0;
  painter.drawPixmap((width() - picture_.width()) / 2 + shift, top + shift, shown);
  const QRect textRect(shift, top + picture_.height() + kPictureGap + shift, width(), textHeight);
  style()->drawItemText(&painter, textRect, Qt::AlignHCenter | Qt::AlignTop, palette(), isEnabled(), text(),
                        QPalette::ButtonText);
}

TBarraProgreso::TBarraProgreso(QWidget* parent) : QWidget(parent) {}

void TBarraProgreso::setMinimum(int minimum) {
  minimum_ = minimum;
  maximum_ = std::max(maximum_, minimum_);
  setValue(value_);
}

void TBarraProgreso::setMaximum(int maximum) {
  maximum_ = maximum;
  minimum_ = std::min(minimum_, maximum_);
  setValue(value_);
}

void TBarraProgreso::setValue(int value) {
  value_ = std::clamp(value, minimum_, maximum_);
  if (BlocksShown() != blocksPainted_) update();
}

int TBarraProgreso::BlocksShown() const {
  const int step = BlockWidth() + kBlockGap;
  if (maximum_ <= minimum_ || step <= kBlockGap) return 0;
  const int64_t done = int64_t{value_} - minimum_, range = int64_t{maximum_} - minimum_;
  const int64_t filled = done * Inside().width() / range;
  return static_cast<int>((filled + step - 1) / step);
}

void TBarraProgreso::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  qDrawShadePanel(&painter, rect(), palette(), true, 1);
  const QRect inside = Inside();
  const int step = BlockWidth() + kBlockGap;
  blocksPainted_ = BlocksShown();
  painter.setClipRect(inside);
  for (int block = 0; block < blocksPainted_; ++block)
    painter.fillRect(inside.left() + block * step, inside.top(), BlockWidth(), inside.height(),
                     palette().color(QPalette::Highlight));
}

void TDataSource::DataChange() { owner_.DataSource1DataChange(); }

TPasaje::TPasaje() {
  setWindowTitle(QString::fromUtf8("Pasaje de información"));
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                 Qt::MSWindowsFixedSizeDialogHint);
  setFixedSize(554, 250);
  setAutoFillBackground(true);
  QPalette colours = palette();
  colours.setColor(QPalette::Window, colours.color(QPalette::Button));
  setPalette(colours);
  QFont verdana(QStringLiteral("Verdana"));
  verdana.setPixelSize(11);
  setFont(verdana);

  Ejecutar = new TBotonImagen(QPixmap(QStringLiteral(":/pasar.png")), QStringLiteral("Pasar datos"), this);
  Ejecutar->setGeometry(227, 20, 100, 100);
  QObject::connect(Ejecutar, &QPushButton::clicked, this, [this] {
    running_ = true;
    HandleEvent([this] { EjecutarClick(); });
    running_ = false;
    // A close asked for during the run ends the program now that its error, if any, was seen.
    if (closeRequested_) QCoreApplication::exit(0);
  });

  Tabla = new QLabel(QStringLiteral("Tabla"), this);
  Tabla->setGeometry(91, 143, 373, 21);
  Tabla->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  QFont bold(QStringLiteral("Verdana"));
  bold.setPixelSize(13);
  bold.setBold(true);
  Tabla->setFont(bold);

  Progreso = new TBarraProgreso(this);
  Progreso->setGeometry(91, 174, 373, 26);
}

void TPasaje::BindDataSource(TModulo& modulo) {
  modulo_ = &modulo;
  modulo_->qOrigen.SetDataLink(&DataSource1);
}

void TPasaje::EjecutarClick() {
  Ejecutar->setEnabled(false);
  Ejecutar->repaint();
  // A database that could not be opened at start-up is tried again here, so that its
  // failure is reported as that, not as a failure of the first row written.
  modulo_->DataModuleCreate();
  {
    // The run's snapshot of the source ends with the run, however it ends.
    struct TEndReading {
      TModulo& modulo;
      ~TEndReading() { modulo.TerminarLectura(); }
    } endReading{*modulo_};
    for (const char* tabla : kTablas) ProcesarTabla(tabla);
  }
  Ejecutar->setEnabled(true);
  Ejecutar->repaint();
}

void TPasaje::ProcesarTabla(const std::string& tabla) {
  Progreso->setMinimum(0);
  Progreso->setMaximum(modulo_->ContarRegistros(tabla));
  Tabla->setText(QStringLiteral("Procesando %1 registros de %2")
                     .arg(Progreso->maximum())
                     .arg(QString::fromLatin1(tabla.data(), static_cast<qsizetype>(tabla.size()))));
  Progreso->setValue(0);
  modulo_->PasarTabla(tabla);
}

void TPasaje::DataSource1DataChange() {
  Progreso->setValue(Progreso->value() + 1);
  ProcessPendingEvents();
}

void TPasaje::closeEvent(QCloseEvent* event) {
  // The window stays as it is. A run in progress finishes first, and its error box
  // must still be seen: the event loop is only told to end once the run is over.
  event->ignore();
  closeRequested_ = true;
  if (!running_) QCoreApplication::exit(0);
}

}  // namespace pasaje
