#include "UPasaje.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QPainter>
#include <QStyle>
#include <QStyleFactory>
#include <QStyleOptionButton>

#include "UModulo.h"
#include "windowing.h"

namespace pasaje {
namespace {

constexpr int kPictureGap = 4;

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

void TBarraProgreso::paintEvent(QPaintEvent* event) {
  // The toolkit's own painting records the value painted; without that, every step repaints at once.
  if (minimum() != maximum()) return QProgressBar::paintEvent(event);
  QPainter painter(this);
  QStyleOptionProgressBar option;
  initStyleOption(&option);
  if (option.minimum == option.maximum) {
    option.maximum = option.minimum + 1;
    option.progress = option.minimum;
  }
  style()->drawControl(QStyle::CE_ProgressBar, &option, &painter, this);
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
  QObject::connect(Ejecutar, &QPushButton::clicked, this, [this] { HandleEvent([this] { EjecutarClick(); }); });

  Tabla = new QLabel(QStringLiteral("Tabla"), this);
  Tabla->setGeometry(91, 143, 373, 21);
  Tabla->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  QFont bold(QStringLiteral("Verdana"));
  bold.setPixelSize(13);
  bold.setBold(true);
  Tabla->setFont(bold);

  Progreso = new TBarraProgreso(this);
  Progreso->setGeometry(91, 174, 373, 26);
  // The classic style draws the bar in blocks.
  if (QStyle* blocks = QStyleFactory::create(QStringLiteral("Windows"))) {
    blocks->setParent(Progreso);
    Progreso->setStyle(blocks);
  }
  Progreso->setTextVisible(false);
  Progreso->setRange(0, 100);
  Progreso->setValue(0);
}

void TPasaje::BindDataSource() { Modulo->qOrigen.SetDataLink(&DataSource1); }

void TPasaje::EjecutarClick() {
  Ejecutar->setEnabled(false);
  Ejecutar->repaint();
  for (const char* tabla : kTablas) ProcesarTabla(tabla);
  Ejecutar->setEnabled(true);
  Ejecutar->repaint();
}

void TPasaje::ProcesarTabla(const std::string& tabla) {
  Progreso->setMinimum(0);
  Progreso->setMaximum(Modulo->ContarRegistros(tabla));
  Tabla->setText(QStringLiteral("Procesando %1 registros de %2")
                     .arg(Progreso->maximum())
                     .arg(QString::fromLatin1(tabla.data(), static_cast<qsizetype>(tabla.size()))));
  Progreso->setValue(0);
  Modulo->PasarTabla(tabla);
}

void TPasaje::DataSource1DataChange() {
  Progreso->setValue(std::min(Progreso->value() + 1, Progreso->maximum()));
  ProcessPendingEvents();
}

void TPasaje::closeEvent(QCloseEvent* event) {
  // The window stays as it is; the event loop ends the next time it has control,
  // so a run in progress finishes first.
  event->ignore();
  closeRequested_ = true;
  QCoreApplication::exit(0);
}

}  // namespace pasaje
