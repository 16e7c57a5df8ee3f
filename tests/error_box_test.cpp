// The error box on a small screen at any scale (run at 1x, at QT_SCALE_FACTOR=2 and at
// QT_FONT_DPI=192 on the offscreen platform's 800 x 600 screen): its text wrapped to the
// screen's width, scrolled when taller than the screen, its button always on the screen.

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include "error_box.h"

using namespace pasaje;

namespace {

QString Lines(int count) {
  QStringList lines;
  for (int i = 1; i <= count; ++i) lines << QStringLiteral("Line %1 of a server's message").arg(i);
  return lines.join(QStringLiteral("\r\n"));
}

QString Failure() {
  return QStringLiteral(
      "arithmetic exception, numeric overflow, or string truncation\r\nstring right truncation\r\n"
      "expected length 4, actual 27\r\nTable Cuentas, row with CODIGO = '1', column RAZON_SOCIAL.\r\n\r\n"
      "Copied and committed: Nivel1, Nivel2, Nivel3, Nivel4, Articulos.\r\n"
      "Not copied: Cuentas, Direcciones, Comunicaciones, Vendedores, Listas, Coeficientes.\r\n"
      "Start the program again to copy them.");
}

QRect OnScreen(const QWidget& widget) { return QRect(widget.mapToGlobal(QPoint(0, 0)), widget.size()); }

}  // namespace

class TErrorBoxTest : public QObject {
  Q_OBJECT

 private slots:
  void FitsTheScreenWithItsButtonInSight() {
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    enum TScrolls { Never, Always, WhenTaller };
    const struct {
      const char* what;
      QString text;
      TScrolls scrolls;
    } cases[] = {
        {"one line", QStringLiteral("Cannot open the destination database Distribuir"), Never},
        {"a failed table", Failure(), WhenTaller},
        {"a long line", Failure().repeated(8).replace(QStringLiteral("\r\n"), QStringLiteral(" ")), Always},
        {"many lines", Lines(80), Always},
    };
    for (const auto& c : cases) {
      TErrorBox box(QStringLiteral("Pasaje"), c.text);
      box.open();
      QVERIFY(QTest::qWaitForWindowExposed(&box));
      const QString what = QStringLiteral("%1 on %2 x %3: box %4, %5 %6 x %7")
                               .arg(QLatin1String(c.what))
                               .arg(screen.width())
                               .arg(screen.height())
                               .arg(box.x())
                               .arg(box.y())
                               .arg(box.width())
                               .arg(box.height());
      QVERIFY2(screen.contains(box.frameGeometry()), qPrintable(what));
      QVERIFY2(screen.contains(OnScreen(*box.button(QMessageBox::Ok))), qPrintable(what));
      // Wrapped to the screen: the text is never wider than the box shows it.
      QScrollArea* area = box.TextArea();
      QVERIFY(area);
      QVERIFY2(area->widget()->width() <= area->viewport()->width(), qPrintable(what));
      const bool scrolls = area->verticalScrollBar()->maximum() > 0;
      if (c.scrolls != WhenTaller) QVERIFY2(scrolls == (c.scrolls == Always), qPrintable(what));
      // Without a scroll bar the whole text is in sight.
      if (!scrolls) QVERIFY2(area->widget()->height() <= area->viewport()->height(), qPrintable(what));
      if (scrolls) {
        // The last line can be reached.
        area->verticalScrollBar()->setValue(area->verticalScrollBar()->maximum());
        const QRect text = OnScreen(*area->widget());
        QVERIFY2(text.bottom() <= OnScreen(*area->viewport()).bottom() + 1, qPrintable(what));
      }
      QCOMPARE(box.text(), c.text);
      box.done(0);
    }
  }
};

QTEST_MAIN(TErrorBoxTest)
#include "error_box_test.moc"
