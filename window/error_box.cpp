#include "error_box.h"

#include <QGridLayout>
#include <QLabel>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>

#include <algorithm>

namespace pasaje {
namespace {

// Room left on the screen for the box's frame, which is not known before it is shown.
constexpr int kFrameWidth = 16;
constexpr int kFrameHeight = 40;

}  // namespace

TErrorBox::TErrorBox(const QString& caption, const QString& text)
    : QMessageBox(QMessageBox::Critical, caption, text, QMessageBox::Ok) {
  // The box's own label moves into a scroll area in the same place of its layout.
  auto* label = findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
  auto* grid = qobject_cast<QGridLayout*>(layout());
  if (!label || !grid) return;
  const int index = grid->indexOf(label);
  if (index < 0) return;
  int row = 0, column = 0, rows = 0, columns = 0;
  grid->getItemPosition(index, &row, &column, &rows, &columns);
  grid->removeWidget(label);
  area_ = new QScrollArea(this);
  area_->setFrameShape(QFrame::NoFrame);
  area_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  area_->setWidgetResizable(true);
  area_->setBackgroundRole(QPalette::Window);
  area_->setWidget(label);
  grid->addWidget(area_, row, column, rows, columns);
}

void TErrorBox::showEvent(QShowEvent* event) {
  QMessageBox::showEvent(event);
  FitScreen();
}

bool TErrorBox::event(QEvent* event) {
  const bool handled = QMessageBox::event(event);
  if (!fitting_ && fitted_.isValid() && isVisible() && size() != fitted_) FitScreen();
  return handled;
}

void TErrorBox::FitScreen() {
  auto* grid = qobject_cast<QGridLayout*>(layout());
  if (!area_ || !grid || !screen()) return;
  fitting_ = true;
  auto* label = qobject_cast<QLabel*>(area_->widget());
  // QMessageBox turns the wrapping off and on again as it measures itself.
  label->setWordWrap(true);
  const QRect room = screen()->availableGeometry();
  const int scrollBar = area_->verticalScrollBar()->sizeHint().width();
  // What is beside and below the text: margins, icon, buttons.
  int left = 0, top = 0, right = 0, bottom = 0;
  grid->getContentsMargins(&left, &top, &right, &bottom);
  const auto* icon = findChild<QLabel*>(QStringLiteral("qt_msgboxex_icon_label"));
  const int iconWidth = icon ? icon->sizeHint().width() + std::max(0, grid->horizontalSpacing()) : 0;
  const int iconHeight = icon ? icon->sizeHint().height() : 0;
  const auto* buttons = findChild<QWidget*>(QStringLiteral("qt_msgbox_buttonbox"));
  const int buttonsHeight = (buttons ? buttons->sizeHint().height() : 0) + std::max(0, grid->verticalSpacing());
  const int buttonsWidth = buttons ? buttons->sizeHint().width() : 0;
  // The text as wide as its longest line, up to some seventy characters, and no wider
  // than the screen leaves beside the icon.
  const QFontMetrics metrics(label->font());
  const int longest = metrics.boundingRect(QRect(0, 0, 1 << 20, 1 << 20), Qt::TextExpandTabs, label->text()).width() +
                      label->contentsMargins().left() + label->contentsMargins().right() + 2 * label->margin() + 1;
  const int widest = std::max(1, room.width() - kFrameWidth - left - right - iconWidth);
  int textWidth = std::min({longest, metrics.averageCharWidth() * 70, widest});
  textWidth = std::max({textWidth, std::min(buttonsWidth - iconWidth, widest), 1});
  int textHeight = label->heightForWidth(textWidth);
  const int highest = std::max(1, room.height() - kFrameHeight - top - bottom - buttonsHeight);
  if (textHeight > highest) {
    // Scrolled: the bar takes its room from the text, which wraps again narrower.
    textWidth = std::max(1, textWidth - scrollBar);
    textHeight = label->heightForWidth(textWidth);
  }
  const int areaHeight = std::min(textHeight, highest);
  const int areaWidth = textWidth + (textHeight > areaHeight ? scrollBar : 0);
  label->setFixedWidth(textWidth);
  area_->setFixedSize(areaWidth, areaHeight);
  setFixedSize(left + iconWidth + areaWidth + right, top + std::max(areaHeight, iconHeight) + buttonsHeight + bottom);
  fitted_ = size();
  // A window's position is its frame's: centred, and within the screen.
  const QSize framed = size() + QSize(kFrameWidth, kFrameHeight);
  const QPoint centred = room.center() - QPoint(framed.width() / 2, framed.height() / 2);
  move(std::clamp(centred.x(), room.left(), std::max(room.left(), room.right() + 1 - framed.width())),
       std::clamp(centred.y(), room.top(), std::max(room.top(), room.bottom() + 1 - framed.height())));
  fitting_ = false;
}

}  // namespace pasaje
