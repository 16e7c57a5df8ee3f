#include "shell.h"

#include <QApplication>
#include <QGuiApplication>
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
  UseQtEventLoop();
  QApplication application(argc, argv);
  QApplication::setApplicationName(QString::fromLocal8Bit(ProgramTitle(argc > 0 ? argv[0] : "pasaje")));
  QApplication::setWindowIcon(QIcon(QStringLiteral(":/pasar.png")));

  auto pasaje = std::make_unique<TPasaje>();

  std::unique_ptr<TModulo> modulo;
  try {
    modulo = std::make_unique<TModulo>(LoadSettings());
  } catch (const EClientLibraryError& error) {
    ShowErrorBox(std::string("EClientLibraryError: ") + error.what(), "Application Error");
    return 1;
  }
  pasaje->BindDataSource(*modulo);
  HandleEvent([&] { modulo->DataModuleCreate(); });
  CloseOnSignals(*pasaje);

  ShowCentred(*pasaje);
  QApplication::exec();

  pasaje->hide();
  HandleEvent([&] { modulo->DataModuleDestroy(); });
  modulo.reset();
  pasaje.reset();
  return 0;
}

}  // namespace pasaje
