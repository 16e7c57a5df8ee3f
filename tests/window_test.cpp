#include <QApplication>
#include <QMessageBox>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "UModulo.h"
#include "UPasaje.h"
#include "support/monitoring.h"
#include "support/test_databases.h"

using namespace pasaje;
using namespace pasaje::test;

namespace {

// Where the bar stands and what the label says each time the window lets events through,
// as it does at each tick of the copy's reading: an event posted to itself, which each
// pass of the event loop delivers once, posted again for the next pass.
class TShownAtEachPass : public QObject {
 public:
  explicit TShownAtEachPass(const TPasaje& window) : window_(window) { Post(); }
  std::vector<int> positions;
  QStringList labels;

 protected:
  bool event(QEvent* event) override {
    if (event->type() != kPass) return QObject::event(event);
    positions.push_back(window_.Progreso->value());
    labels.push_back(window_.Tabla->text());
    Post();
    return true;
  }

 private:
  static constexpr QEvent::Type kPass = QEvent::User;
  void Post() { QCoreApplication::postEvent(this, new QEvent(kPass)); }

  const TPasaje& window_;
};

// Answers every message box with OK, recording its text.
class TBoxAnswerer {
 public:
  TBoxAnswerer() {
    // The click that starts a run does not return until the error box is closed, so the answer has
    // to come from a timer that fires inside the box's own event loop. Ticks with no message box
    // up do nothing.
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
        texts << box->text();
        box->button(QMessageBox::Ok)->click();
      }
    });
    timer_.start(5);
  }
  QStringList texts;

 private:
  QTimer timer_;
};

// With the heading off, isql prints the count alone; std::stoi skips the blanks before it and
// throws if no number follows them.
int Rows(TTestDatabases& databases, const std::string& alias, const std::string& table) {
  const std::string output = databases.IsqlOutput(alias, "set heading off; select count(*) from " + table + ";");
  return std::stoi(output);
}

}  // namespace

class TWindowTest : public QObject {
  Q_OBJECT

 private slots:
  void init() { databases_.Begin(); }

  void cleanup() {
    // Empty when the test never called Start or has already released the module itself. Otherwise
    // the module is shut down before the window that its query notifies, and the databases go
    // last.
    if (modulo_) {
      modulo_->DataModuleDestroy();
      modulo_.reset();
    }
    window_.reset();
    databases_.End();
  }

  void LayoutBeforeTheFirstRun() {
    TPasaje window;
    QCOMPARE(window.windowTitle(), QString::fromUtf8("Pasaje de información"));
    // These pixel numbers hold where ScreenScale gives 1: at most 96 logical dots per inch, and a
    // free screen area of at least 570 by 290, which is the layout plus the room for the frame.
    QCOMPARE(window.size(), QSize(554, 250));
    QCOMPARE(window.minimumSize(), window.maximumSize());
    QVERIFY(!(window.windowFlags() & Qt::WindowMinimizeButtonHint));
    QVERIFY(!(window.windowFlags() & Qt::WindowMaximizeButtonHint));
    QVERIFY(window.windowFlags() & Qt::WindowCloseButtonHint);

    QCOMPARE(window.Ejecutar->geometry(), QRect(227, 20, 100, 100));
    QCOMPARE(window.Ejecutar->text(), QStringLiteral("Pasar datos"));
    QCOMPARE(window.Ejecutar->focusPolicy(), Qt::NoFocus);
    QVERIFY(window.Ejecutar->isEnabled());

    QCOMPARE(window.Tabla->geometry(), QRect(91, 143, 373, 21));
    QCOMPARE(window.Tabla->text(), QStringLiteral("Tabla"));
    QVERIFY(window.Tabla->alignment() & Qt::AlignHCenter);
    QCOMPARE(window.Tabla->font().pixelSize(), 13);
    QVERIFY(window.Tabla->font().bold());
    QCOMPARE(window.font().pixelSize(), 11);

    QCOMPARE(window.Progreso->geometry(), QRect(91, 174, 373, 26));
    QCOMPARE(window.Progreso->minimum(), 0);
    QCOMPARE(window.Progreso->maximum(), 100);
    QCOMPARE(window.Progreso->value(), 0);

    // Shown centred on the screen, within the width of its frame, which is not known before it is shown.
    window.ShowCentred();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const QPoint off = window.geometry().center() - window.screen()->availableGeometry().center();
    const QSize frame = window.frameGeometry().size() - window.size();
    QVERIFY2(qAbs(off.x()) <= frame.width() && qAbs(off.y()) <= frame.height(),
             qPrintable(QStringLiteral("%1, %2 off the centre").arg(off.x()).arg(off.y())));
  }

  void ProgressBarKeepsItsPositionWithinItsRange() {
    TPasaje window;
    TBarraProgreso& bar = *window.Progreso;
    bar.setMaximum(3);
    bar.setValue(2);
    bar.setValue(bar.value() + 5);
    QCOMPARE(bar.value(), 3);
    bar.setMaximum(1000000);
    QCOMPARE(bar.value(), 3);  // a new range does not move the bar
    bar.setMaximum(0);
    QCOMPARE(bar.value(), 0);
    bar.setValue(1);
    QCOMPARE(bar.value(), 0);
    // The largest int as the range: BlocksShown multiplies the position by a width in pixels,
    // which needs its 64-bit arithmetic here.
    bar.setMaximum(2147483647);
    bar.setValue(2147483647);
    QCOMPARE(bar.value(), 2147483647);
    bar.setValue(-5);
    QCOMPARE(bar.value(), 0);
  }

  void ScalesWithTheFontAndFitsTheScreen() {
    const struct {
      double dpi;
      QSize room;
      double scale;
    } cases[] = {
        {96, {1920, 1080}, 1},                 // the layout as drawn
        {96, {800, 600}, 1},
        {192, {1920, 1080}, 2},                // fonts twice as large
        {144, {1920, 1080}, 1.5},
        {72, {1920, 1080}, 1},                 // never smaller for small fonts
        {192, {800, 600}, (800.0 - 16) / 554},  // as large as the screen allows
        {96, {400, 300}, (400.0 - 16) / 554},   // 800 x 600 at QT_SCALE_FACTOR=2
        {96, {200, 150}, 0.5},                 // never below half
    };
    // For {400, 300} the width allows 384 / 554 = 0.693 and the height 260 / 250 = 1.04, so the
    // width decides. At {200, 150} the floor of 0.5 makes the window 277 wide, more than the room,
    // which is why the fit is checked only above 0.5.
    for (const auto& c : cases) {
      const double scale = WindowScale(c.dpi, c.room);
      QVERIFY2(qAbs(scale - c.scale) < 1e-9, qPrintable(QStringLiteral("%1 dpi: %2").arg(c.dpi).arg(scale)));
      if (c.scale > 0.5) QVERIFY(554 * scale <= c.room.width() && 250 * scale <= c.room.height());
    }
  }

  void ButtonPictureHasItsOwnPixelsAtEveryScale() {
    const QIcon picture = ButtonPicture();
    // The file is converted to the pixmap's image format so that the comparison is of pixels and
    // not of formats.
    QCOMPARE(picture.pixmap(QSize(32, 32), 1.0).toImage(), QImage(QStringLiteral(":/pasar.png")).convertToFormat(
                                                               picture.pixmap(QSize(32, 32), 1.0).toImage().format()));
    for (const int size : {64, 96, 128})
      QCOMPARE(picture.availableSizes().contains(QSize(size, size)), true);
    // Twice the size on a screen of twice the pixels: drawn from a picture that large.
    QCOMPARE(picture.pixmap(QSize(32, 32), 2.0).size(), QSize(64, 64));
  }

  void ThreeRowTableMovesTheBarOncePerRow() {
    Start("insert into NIVEL1 values (1, 'Bebidas', 'BEB', true);"
          "insert into NIVEL1 values (2, 'Almacén', 'ALM', true);"
          "insert into NIVEL1 values (3, 'Limpieza', null, false); commit;");
    // The window bound to the module as the program binds it: the ticks are the source
    // query's, once when it opens and once for each move to the next row.
    TShownAtEachPass shown(*window_);
    TTransferRun(*modulo_, window_->DataSource1).CopyTable("Nivel1");
    QCOMPARE(window_->Tabla->text(), QStringLiteral("Procesando 3 registros de Nivel1"));
    QCOMPARE(shown.positions, (std::vector<int>{1, 2, 3, 3}));
    // The label shows from the first tick on.
    QCOMPARE(shown.labels.first(), QStringLiteral("Procesando 3 registros de Nivel1"));
    QCOMPARE(Rows(databases_, "Distribuir", "NIVEL1"), 3);
  }

  void EmptyTableLeavesTheBarEmptyAndStartsOnlyTheCatalogueLookup() {
    Start();
    TTransactionCount destination(TTestDatabases::EmbeddedSettings().destino, "Distribuir");
    TShownAtEachPass shown(*window_);
    TTransferRun(*modulo_, window_->DataSource1).CopyTable("Nivel2");
    QCOMPARE(window_->Tabla->text(), QStringLiteral("Procesando 0 registros de Nivel2"));
    QCOMPARE(window_->Progreso->maximum(), 0);
    QCOMPARE(shown.positions, (std::vector<int>{0}));
    // The destination's catalogue is looked up in a transaction that ends there; none
    // starts for rows.
    QCOMPARE(destination.Started(), int64_t{1});
    QCOMPARE(SelectedCount(modulo_->Destino, "select count(*) from mon$transactions where mon$attachment_id ="
                                             " current_connection and mon$transaction_id <> current_transaction"),
             int64_t{0});
  }

  void FailingTableStopsTheRunAndIsLeftAsItWas() {
    // The third row of NIVEL2 does not fit the destination's shorter column.
    Start("insert into NIVEL1 values (1, 'Bebidas', 'BEB', true); commit;"
          "insert into NIVEL2 values (1, 1, 'Gaseosas', null);"
          "insert into NIVEL2 values (1, 2, 'Aguas', null);"
          "insert into NIVEL2 values (1, 3, 'Jugos y bebidas sin alcohol', null); commit;",
          "drop table NIVEL2; create table NIVEL2 (NIVEL1 smallint not null, CODIGO smallint not null,"
          " NOMBRE varchar(10) not null, ABREVIATURA char(4), primary key (NIVEL1, CODIGO)); commit;");
    TBoxAnswerer answerer;
    QTest::mouseClick(window_->Ejecutar, Qt::LeftButton);
    QCOMPARE(answerer.texts.size(), 1);
    QVERIFY2(answerer.texts[0].contains(QStringLiteral("truncation")), qPrintable(answerer.texts[0]));
    // The server's message, the row, then what the run did and did not copy.
    QVERIFY2(answerer.texts[0].endsWith(QStringLiteral(
                 "\r\nTable Nivel2, row with NIVEL1 = '1' and CODIGO = '3', column NOMBRE.\r\n\r\n"
                 "Copied and committed: Nivel1.\r\n"
                 "Not copied: Nivel2, Nivel3, Nivel4, Articulos, Cuentas, Direcciones, Comunicaciones, Vendedores, "
                 "Listas, Coeficientes.\r\n"
                 "Start the program again to copy them.")),
             qPrintable(answerer.texts[0]));
    QVERIFY(!window_->Ejecutar->isEnabled());
    // Once the box is closed the window says where the run stopped, and what to do.
    QVERIFY2(window_->Tabla->text().startsWith(QStringLiteral("Stopped at Nivel2 by an error<br>")) &&
                 window_->Tabla->text().contains(QStringLiteral("Start the program again to copy the rest.")),
             qPrintable(window_->Tabla->text()));
    QVERIFY(!modulo_->tDestino.Active());
    QVERIFY(!modulo_->tOrigen.Active());
    QCOMPARE(Rows(databases_, "Distribuir", "NIVEL1"), 1);

    // A second click does nothing: the button stays disabled.
    QTest::mouseClick(window_->Ejecutar, Qt::LeftButton);
    QCOMPARE(answerer.texts.size(), 1);

    modulo_->DataModuleDestroy();
    modulo_.reset();
    QCOMPARE(Rows(databases_, "Distribuir", "NIVEL2"), 0);
  }

  void SecondClickCopiesTheSourceAsItIsThen() {
    Start("insert into NIVEL1 values (1, 'Bebidas', 'BEB', true); commit;");
    QTest::mouseClick(window_->Ejecutar, Qt::LeftButton);
    QVERIFY(window_->Ejecutar->isEnabled());
    QCOMPARE(Rows(databases_, "Distribuir", "NIVEL1"), 1);
    // The last table had no rows: the label says the run is over, and the bar is full.
    QVERIFY2(QRegularExpression(QStringLiteral("^Copy finished: 1 row in \\d+\\.\\d s$"))
                 .match(window_->Tabla->text())
                 .hasMatch(),
             qPrintable(window_->Tabla->text()));
    QVERIFY(window_->Progreso->maximum() > 0);
    QCOMPARE(window_->Progreso->value(), window_->Progreso->maximum());

    // Between runs the program holds no transaction on the source.
    TConnection monitor("Distribuidora");
    monitor.SetCredentials(TTestDatabases::EmbeddedSettings().origen);
    TTransaction reading(monitor, kReadOnlySnapshotNoWait);
    TQuery transactions(monitor, reading);
    transactions.SetSQL("select count(*) from mon$transactions where mon$attachment_id <> current_connection");
    transactions.Open();
    int64_t count = -1;
    std::memcpy(&count, transactions.Fields().at(0).value.bytes.data(), sizeof count);
    QCOMPARE(count, int64_t{0});
    transactions.Close();
    reading.Commit();

    databases_.RunSql("Distribuidora",
                      "update NIVEL1 set NOMBRE = 'Bebidas frías' where CODIGO = 1;"
                      "insert into NIVEL1 values (2, 'Almacén', 'ALM', true); commit;");
    QTest::mouseClick(window_->Ejecutar, Qt::LeftButton);
    QVERIFY(window_->Ejecutar->isEnabled());
    QCOMPARE(Rows(databases_, "Distribuir", "NIVEL1"), 2);
    const std::string name = "set heading off; select NOMBRE from NIVEL1 where CODIGO = 1;";
    const std::string copied = databases_.IsqlOutput("Distribuir", name);
    QVERIFY2(copied.find("Bebidas fr") != std::string::npos, copied.c_str());
    QCOMPARE(copied, databases_.IsqlOutput("Distribuidora", name));
  }

  void DeletionsGoInTheReverseOrderAndAreCounted() {
    StartWithRowsOnlyInTheDestination("");
    TBoxAnswerer answerer;
    QTest::mouseClick(window_->Ejecutar, Qt::LeftButton);
    QVERIFY2(answerer.texts.isEmpty(), qPrintable(answerer.texts.join(QStringLiteral("\n"))));
    QVERIFY(window_->Ejecutar->isEnabled());
    QVERIFY2(QRegularExpression(QStringLiteral("^Copy finished: 2 rows in \\d+\\.\\d s; 2 deleted$"))
                 .match(window_->Tabla->text())
                 .hasMatch(),
             qPrintable(window_->Tabla->text()));
    // The longer line is shown whole.
    QVERIFY(window_->Tabla->fontMetrics().horizontalAdvance(window_->Tabla->text()) <= window_->Tabla->width());
    QCOMPARE(Rows(databases_, "Distribuir", "NIVEL1"), 1);
    QCOMPARE(Rows(databases_, "Distribuir", "NIVEL2"), 1);
  }

  void ARowReferredToStopsTheDeletionsOfItsTable() {
    StartWithRowsOnlyInTheDestination(
        "create table PEDIDOS (ID integer primary key, NIVEL1 smallint references NIVEL1);"
        "insert into PEDIDOS values (1, 2); commit;");
    TBoxAnswerer answerer;
    QTest::mouseClick(window_->Ejecutar, Qt::LeftButton);
    QCOMPARE(answerer.texts.size(), 1);
    QVERIFY2(answerer.texts[0].endsWith(QStringLiteral(
                 "\r\nTable Nivel1, row with CODIGO = '2': table PEDIDOS refers to it, so no row of Nivel1 is "
                 "deleted.\r\n\r\n"
                 "Every table was copied and committed.\r\n"
                 "Rows only in the destination were deleted from: Coeficientes, Listas, Vendedores, Comunicaciones, "
                 "Direcciones, Cuentas, Articulos, Nivel4, Nivel3, Nivel2.\r\n"
                 "Not deleted from: Nivel1.\r\n"
                 "Start the program again to delete them.")),
             qPrintable(answerer.texts[0]));
    QVERIFY(!window_->Ejecutar->isEnabled());
    QCOMPARE(Rows(databases_, "Distribuir", "NIVEL2"), 1);
    QCOMPARE(Rows(databases_, "Distribuir", "NIVEL1"), 2);
  }

 private:
  // A source of one row in Nivel1 and Nivel2; a destination that also holds a row of each
  // the source lacks, the one of Nivel2 referring to the one of Nivel1; deletions on.
  void StartWithRowsOnlyInTheDestination(const std::string& more) {
    Start("insert into NIVEL1 values (1, 'Bebidas', 'BEB', true); insert into NIVEL2 values (1, 1, 'Gaseosas', null);"
          "commit;",
          "alter table NIVEL2 add constraint FK_NIVEL2 foreign key (NIVEL1) references NIVEL1; commit;"
          "insert into NIVEL1 values (2, 'Almacen', 'ALM', true); insert into NIVEL2 values (2, 1, 'Harinas', null);"
          "commit;" + more);
    modulo_->SetDeleteMissing(true);
  }

  // Rows and table changes go in before the module attaches. The window is made first and bound
  // before DataModuleCreate, as BindDataSource requires. An empty string leaves that database as
  // CreateDemoDatabases made it.
  void Start(const std::string& sourceRows = "", const std::string& destinationChange = "") {
    databases_.CreateDemoDatabases();
    if (!sourceRows.empty()) databases_.RunSql("Distribuidora", sourceRows);
    if (!destinationChange.empty()) databases_.RunSql("Distribuir", destinationChange);
    window_ = std::make_unique<TPasaje>();
    modulo_ = std::make_unique<TModulo>(TTestDatabases::EmbeddedSettings());
    window_->BindDataSource(*modulo_);
    modulo_->DataModuleCreate();
    window_->show();
  }

  TTestDatabases databases_;
  std::unique_ptr<TPasaje> window_;
  std::unique_ptr<TModulo> modulo_;
};

QTEST_MAIN(TWindowTest)
#include "window_test.moc"
