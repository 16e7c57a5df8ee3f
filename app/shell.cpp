#include "shell.h"

#include <QApplication>
#include <QGuiApplication>
#include <QMessageBox>
#include <QScreen>

#include <memory>

#include "UModulo.h"
#include "UPasaje.h"
#include "close_on_signal.h"
#include "db_error.h"
#include "settings.h"
#include "windowing.h"

namespace pasaje {
namespace {

void ShowCentred(QWidget& window) {
  const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
  window.move(screen.center() - window.rect().center());
  window.show();
}

}  // namespace

int RunPasaje(int argc, char** argv) {
  QApplication application(argc, argv);
  QApplication::setApplicationName(QString::fromLocal8Bit(ProgramTitle(argc > 0 ? argv[0] : "pasaje")));
  QApplication::setWindowIcon(QIcon(QStringLiteral(":/pasar.png")));

  auto pasaje = std::make_unique<TPasaje>();

  std::unique_ptr<TModulo> modulo;
  try {
    modulo = std::make_unique<TModulo>(LoadSettings());
  } catch (const EClientLibraryError& error) {
    QMessageBox box(QMessageBox::Critical, QStringLiteral("Application Error"),
                    QString::fromLocal8Bit(ErrorBoxText(std::string("EClientLibraryError: ") + error.what())),
                    QMessageBox::Ok);
    box.exec();
    return 1;
  }
  Modulo = modulo.get();
  pasaje->BindDataSource();
  HandleEvent([&] { modulo->DataModuleCreate(); });
  CloseOnSignals(*pasaje);

  ShowCentred(*pasaje);
  QApplication::exec();

  pasaje->hide();
  HandleEvent([&] { modulo->DataModuleDestroy(); });
  modulo.reset();
  Modulo = nullptr;
  pasaje.reset();
  return 0;
}

}  // namespace pasaje
