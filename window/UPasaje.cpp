#include "UPasaje.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionButton>
#include <qdrawutil.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <limits>
#include <optional>
#include <stdexcept>

#include "UModulo.h"
#include "display_text.h"
#include "tablas.h"
#include "translations.h"
#include "windowing.h"

namespace pasaje {
namespace {

constexpr int kWidth = 554;
constexpr int kHeight = 250;
constexpr int kPictureSize = 32;
constexpr int kPictureGap = 4;
constexpr int kBlockGap = 2;
// Room left around the window for its frame, which is not known before it is shown.
constexpr int kFrameWidth = 16;
constexpr int kFrameHeight = 40;

double ScreenScale() {
  const QScreen* screen = QGuiApplication::primaryScreen();
  return screen ? WindowScale(screen->logicalDotsPerInchY(), screen->availableGeometry().size()) : 1;
}

QString TableList(const std::vector<std::string>& order, size_t first, size_t end) {
  QStringList names;
  for (size_t i = first; i < end; ++i) names << QString::fromLatin1(order[i].data(), static_cast<qsizetype>(order[i].size()));
  return names.join(QStringLiteral(", "));
}

// The last lines of the box when a table stopped the run: what it copied, what it did
// not, and that only a new start of the program copies the rest (the button stays disabled).
std::string RunStoppedText(const std::vector<std::string>& order, size_t copied, size_t deletedFrom) {
  const size_t all = order.size();
  QString text = QStringLiteral("\r\n\r\n");
  if (copied == all) {
    // Stopped among the deletions, which go from the last table of the order to the first.
    const std::vector<std::string> reversed(order.rbegin(), order.rend());
    return (text + QCoreApplication::translate("Window", "Every table was copied and committed.") +
            QStringLiteral("\r\n") +
            QCoreApplication::translate("Window", "Rows only in the destination were deleted from: %1.")
                .arg(deletedFrom == 0 ? QCoreApplication::translate("Window", "none")
                                      : TableList(reversed, 0, deletedFrom)) +
            QStringLiteral("\r\n") +
            QCoreApplication::translate("Window", "Not deleted from: %1.").arg(TableList(reversed, deletedFrom, all)) +
            QStringLiteral("\r\n") + QCoreApplication::translate("Window", "Start the program again to delete them."))
        .toStdString();
  }
  if (copied == 0)
    text += QCoreApplication::translate("Window", "No table was copied.");
  else
    text += QCoreApplication::translate("Window", "Copied and committed: %1.").arg(TableList(order, 0, copied));
  text += QStringLiteral("\r\n") +
          QCoreApplication::translate("Window", "Not copied: %1.").arg(TableList(order, copied, all)) + QStringLiteral("\r\n") +
          QCoreApplication::translate("Window", "Start the program again to copy them.");
  return text.toStdString();
}

// A wait shorter than this goes by without a word: most attaches and writes take less.
constexpr auto kWaitShownAfter = std::chrono::seconds(1);
constexpr auto kWaitTick = std::chrono::milliseconds(100);

QString FromText(const std::string& text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

QString WaitText(const TWait& wait, long long secondsLeft) {
  const QString database = FromText(wait.database);
  return wait.cause == TWait::TCause::Server
             ? QCoreApplication::translate("Window", "%1 does not answer: %2 s left").arg(database).arg(secondsLeft)
             : QCoreApplication::translate("Window", "Row held in %1: %2 s left").arg(database).arg(secondsLeft);
}

QString WaitDetail(const TWait& wait, const QString& holder) {
  if (wait.cause == TWait::TCause::Server)
    return wait.server.empty() ? QString()
                               : QCoreApplication::translate("Window", "The server %1 has not answered yet")
                                     .arg(FromText(wait.server));
  return holder.isEmpty() ? QCoreApplication::translate("Window", "Another transaction changed it and has not committed")
                          : QCoreApplication::translate("Window", "Held by %1").arg(holder);
}

}  // namespace

// The cap for the screen comes after the growth for fonts, and the floor after both. At 192 dots
// per inch on 800 x 600, the fonts ask for 2, the width allows 784 / 554 = 1.415 and the height
// 560 / 250 = 2.24, so the result is 1.415.
double WindowScale(double logicalDpi, const QSize& room) {
  const double fonts = logicalDpi / 96.0;
  const double fits = std::min(static_cast<double>(room.width() - kFrameWidth) / kWidth,
                               static_cast<double>(room.height() - kFrameHeight) / kHeight);
  return std::max(0.5, std::min(std::max(fonts, 1.0), fits));
}

QIcon ButtonPicture() {
  QIcon picture(QStringLiteral(":/pasar.png"));
  for (const int size : {48, 64, 96, 128})
    picture.addFile(QStringLiteral(":/pasar-%1.png").arg(size), QSize(size, size));
  return picture;
}

TBotonImagen::TBotonImagen(const QIcon& picture, int pictureSize, int pictureGap, const QString& caption,
                           QWidget* parent)
    : QPushButton(caption, parent), picture_(picture), pictureSize_(pictureSize), pictureGap_(pictureGap) {
  setFocusPolicy(Qt::NoFocus);
}

void TBotonImagen::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  QStyleOptionButton option;
  initStyleOption(&option);
  // Text and icon are taken out of the option so that the style draws only the button's frame;
  // both are drawn below in their own places.
  option.text.clear();
  option.icon = QIcon();
  style()->drawControl(QStyle::CE_PushButtonBevel, &option, &painter, this);

  // Rendered for the screen's pixels, so sharp at any device pixel ratio.
  const QSize size(pictureSize_, pictureSize_);
  const QPixmap shown = picture_.pixmap(size, devicePixelRatioF(), isEnabled() ? QIcon::Normal : QIcon::Disabled);
  const QFontMetrics metrics(font());
  const int textHeight = metrics.height();
  // For a button 100 high and text 14 high, (100 - 32 - 4 - 14) / 2 = 25: the picture starts at 25
  // and the caption at 61.
  const int top = (height() - pictureSize_ - pictureGap_ - textHeight) / 2;
  const int shift = isDown() ? 1 : 0;
  painter.drawPixmap(QRect(QPoint((width() - pictureSize_) / 2 + shift, top + shift), size), shown);
  const QRect textRect(shift, top + pictureSize_ + pictureGap_ + shift, width(), textHeight);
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
  // The minimum gives way so that it does not exceed the maximum, which std::clamp in setValue
  // requires. setValue then pulls the position into the new range.
  minimum_ = std::min(minimum_, maximum_);
  setValue(value_);
}

void TBarraProgreso::setValue(int value) {
  value_ = std::clamp(value, minimum_, maximum_);
  if (BlocksShown() != blocksPainted_) update();
}

// A part of a block counts as a whole one. At scale 1 the inside is 369 by 22, a block 14 wide and
// a step 16: position 1 of 3 fills 123 pixels, and (123 + 15) / 16 gives 8 blocks. A full bar has
// 24.
int TBarraProgreso::BlocksShown() const {
  const int step = BlockWidth() + kBlockGap;
  // An empty range would divide by zero below, and a bar too low for a block has nothing to draw.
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
  // Kept as the count on screen, for setValue to compare with. The last block of a full bar starts
  // at pixel 368 of 369 at scale 1, so the clip has to cut it.
  blocksPainted_ = BlocksShown();
  painter.setClipRect(inside);
  for (int block = 0; block < blocksPainted_; ++block)
    painter.fillRect(inside.left() + block * step, inside.top(), BlockWidth(), inside.height(),
                     palette().color(QPalette::Highlight));
}

void TDataSource::DataChange() { owner_.DataSource1DataChange(); }

void TDataSource::TableBegun(const std::string& tabla, int rows) { owner_.PrepararTabla(tabla, rows); }

void TDataSource::DeletionsBegun(const std::string& tabla, int64_t rows) { owner_.PrepararBorrado(tabla, rows); }

TPasaje::TPasaje() {
  setWindowTitle(QString::fromUtf8("Pasaje de información"));
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                 Qt::MSWindowsFixedSizeDialogHint);
  setAutoFillBackground(true);
  QPalette colours = palette();
  colours.setColor(QPalette::Window, colours.color(QPalette::Button));
  setPalette(colours);
  const double scale = ScreenScale();
  const auto scaled = [scale](int pixels) { return qRound(pixels * scale); };
  const auto placed = [&](QWidget* control, int left, int top, int width, int height) {
    control->setGeometry(scaled(left), scaled(top), scaled(width), scaled(height));
  };
  setFixedSize(scaled(kWidth), scaled(kHeight));
  QFont verdana(QStringLiteral("Verdana"));
  verdana.setPixelSize(scaled(11));
  setFont(verdana);

  Ejecutar = new TBotonImagen(ButtonPicture(), scaled(kPictureSize), scaled(kPictureGap), QStringLiteral("Pasar datos"),
                              this);
  placed(Ejecutar, 227, 20, 100, 100);
  QObject::connect(Ejecutar, &QPushButton::clicked, this, [this] {
    running_ = true;
    HandleEvent([this] { EjecutarClick(); });
    running_ = false;
    // A close asked for during the run ends the program now that its error, if any, was seen.
    if (closeRequested_) QCoreApplication::exit(0);
  });

  Tabla = new QLabel(QStringLiteral("Tabla"), this);
  placed(Tabla, 91, 143, 373, 21);
  Tabla->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  QFont bold(QStringLiteral("Verdana"));
  bold.setPixelSize(scaled(13));
  bold.setBold(true);
  Tabla->setFont(bold);

  Progreso = new TBarraProgreso(this);
  placed(Progreso, 91, 174, 373, 26);
  labelPlace_ = Tabla->geometry();
}

void TPasaje::BindDataSource(TModulo& modulo) {
  modulo_ = &modulo;
  modulo_->qOrigen.SetDataLink(&DataSource1);
  modulo_->Origen.SetWaitWatcher(this);
  modulo_->Destino.SetWaitWatcher(this);
}

void TPasaje::ShowState(const QString& text, const QString& detail) {
  if (detail.isEmpty()) {
    Tabla->setGeometry(labelPlace_);
    Tabla->setTextFormat(Qt::PlainText);
    Tabla->setText(text);
    return;
  }
  // The detail in the window's own smaller font, cut in the middle when it is too long.
  const QFontMetrics small(font());
  const QString shown = small.elidedText(detail, Qt::ElideMiddle, labelPlace_.width());
  Tabla->setGeometry(labelPlace_.adjusted(0, -small.lineSpacing() - 2, 0, 0));
  Tabla->setTextFormat(Qt::RichText);
  Tabla->setText(text.toHtmlEscaped() + QStringLiteral("<br><span style=\"font-weight:normal; font-size:%1px\">")
                                            .arg(font().pixelSize()) +
                 shown.toHtmlEscaped() + QStringLiteral("</span>"));
}

void TPasaje::Await(const TWait& wait, const std::function<void()>& call) {
  // At start-up the window is not shown yet: there is nobody to tell.
  if (!isVisible()) return call();
  using TClock = std::chrono::steady_clock;
  const QString text = Tabla->text();
  const Qt::TextFormat format = Tabla->textFormat();
  const QRect place = Tabla->geometry();
  const int minimum = Progreso->minimum(), maximum = Progreso->maximum(), value = Progreso->value();
  const auto restore = [&] {
    Tabla->setGeometry(place);
    Tabla->setTextFormat(format);
    Tabla->setText(text);
    Progreso->setMinimum(0);
    Progreso->setMaximum(maximum);
    Progreso->setMinimum(minimum);
    Progreso->setValue(value);
  };
  const auto started = TClock::now();
  const auto tenths = [](TClock::duration span) {
    return static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(span).count() / 100);
  };
  std::optional<QString> holder;
  bool shown = false;
  const auto tick = [&] {
    const auto waited = TClock::now() - started;
    if (waited >= kWaitShownAfter) {
      // Asked once: who holds rows changes seldom while one wait lasts.
      if (!holder) holder = wait.holder ? FromText(wait.holder()) : QString();
      const double left = std::chrono::duration<double>(wait.limit - waited).count();
      ShowState(WaitText(wait, std::max(0LL, static_cast<long long>(std::ceil(left)))), WaitDetail(wait, *holder));
      Progreso->setMinimum(0);
      Progreso->setMaximum(std::max(1, tenths(wait.limit)));
      Progreso->setValue(tenths(waited));
      shown = true;
    }
    ProcessPendingEvents();
  };
  try {
    aside_.Run(call, tick, kWaitTick);
  } catch (...) {
    if (shown) restore();
    throw;
  }
  if (shown) restore();
}

void TPasaje::ShowCentred() {
  const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
  move(screen.center() - rect().center());
  show();
}

void TPasaje::EjecutarClick() {
  Ejecutar->setEnabled(false);
  Ejecutar->repaint();
  const auto started = std::chrono::steady_clock::now();
  const TRunOutcome outcome = TTransferRun(*modulo_, DataSource1).Run();
  if (!outcome.failed) {
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    ShowState((outcome.rows == 1 ? QCoreApplication::translate("Window", "Copy finished: %1 row in %2 s")
                                      : QCoreApplication::translate("Window", "Copy finished: %1 rows in %2 s"))
                       .arg(outcome.rows)
                       .arg(TextLocale().toString(seconds, 'f', 1)));
    if (outcome.deleting) {
      Tabla->setText(QCoreApplication::translate("Window", "%1; %2 deleted").arg(Tabla->text()).arg(outcome.deleted));
      // The rows deleted make the line longer than the label: it takes up to the window's
      // width, centred where it stood, rather than being cut.
      const int needed = Tabla->fontMetrics().horizontalAdvance(Tabla->text()) + 8;
      if (needed > Tabla->width()) {
        const int wide = std::min(width(), needed);
        Tabla->setGeometry((width() - wide) / 2, Tabla->y(), wide, Tabla->height());
      }
    }
    if (Progreso->maximum() == 0) Progreso->setMaximum(1);
    Progreso->setValue(Progreso->maximum());
  }
  // The button comes back only after a run that did not fail: the tables a failed run
  // did not copy are copied by a new start of the program.
  Ejecutar->setEnabled(!outcome.failed);
  Ejecutar->repaint();
  // The error goes on to the box, which also says which tables those are.
  if (outcome.failed) {
    // What the window says once the box is closed: the table the copy stopped at, or,
    // with every table copied, the one whose deletions stopped (they go from the last).
    const std::vector<std::string>& order = outcome.order;
    const bool copying = outcome.copied < order.size();
    const size_t at = copying ? outcome.copied : order.size() - 1 - std::min(outcome.deletedFrom, order.size() - 1);
    ShowState(QCoreApplication::translate("Window", "Stopped at %1 by an error").arg(QString::fromStdString(order.at(at))),
              copying ? QCoreApplication::translate("Window", "Start the program again to copy the rest.")
                      : QCoreApplication::translate("Window", "Start the program again to finish the deletions."));
    throw std::runtime_error(ErrorBoxText(outcome.error) + RunStoppedText(outcome.order, outcome.copied, outcome.deletedFrom));
  }
}

void TPasaje::PrepararTabla(const std::string& tabla, int registros) {
  Progreso->setMinimum(0);
  Progreso->setMaximum(registros);
  ShowState(QStringLiteral("Procesando %1 registros de %2")
                .arg(Progreso->maximum())
                .arg(QString::fromLatin1(tabla.data(), static_cast<qsizetype>(tabla.size()))));
  Progreso->setValue(0);
}

void TPasaje::PrepararBorrado(const std::string& tabla, int64_t registros) {
  Progreso->setMinimum(0);
  Progreso->setMaximum(static_cast<int>(std::min<int64_t>(registros, std::numeric_limits<int>::max())));
  Tabla->setText(QCoreApplication::translate("Window", "Deleting %1 rows of %2")
                     .arg(registros)
                     .arg(QString::fromLatin1(tabla.data(), static_cast<qsizetype>(tabla.size()))));
  Progreso->setValue(0);
}

void TPasaje::DataSource1DataChange() {
  // The bar moves before events are processed, so a repaint it asks for can happen in this same
  // call. A notification beyond the last row is held at the maximum.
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
