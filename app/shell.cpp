#include "shell.h"

#include <QApplication>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#include "UModulo.h"
#include "UPasaje.h"
#include "close_on_signal.h"
#include "db_error.h"
#include "settings.h"
#include "texts.h"
#include "translations.h"
#include "windowing.h"

namespace pasaje {
namespace {

constexpr int kNoWindowExit = 2;

void ReportNoWindow(const std::string& reason) {
  const std::string text = "pasaje: " + Arg(Tr("Shell", "no window can be opened: %1."), {reason}) + "\n" +
                           Tr("Shell", "pasaje --run copies without a window.") + "\n";
  std::fputs(text.c_str(), stderr);
}

// The platform the toolkit will use: the -platform option, else QT_QPA_PLATFORM.
std::string_view Platform(int argc, char** argv) {
  for (int i = 1; i + 1 < argc; ++i) {
    const std::string_view argument = argv[i];
    if (argument == "-platform" || argument == "--platform") return argv[i + 1];
  }
  const char* variable = std::getenv("QT_QPA_PLATFORM");
  return variable ? variable : "";
}

bool Set(const char* variable) {
  const char* value = std::getenv(variable);
  return value && *value;
}

// Why the toolkit's default display platforms have nothing to connect to; empty when
// they may have (or another platform was chosen).
std::string MissingDisplay(int argc, char** argv) {
  const std::string_view platform = Platform(argc, argv);
  if (platform.empty() && !Set("DISPLAY") && !Set("WAYLAND_DISPLAY"))
    return Tr("Shell", "there is no display (neither DISPLAY nor WAYLAND_DISPLAY is set)");
  if (platform == "xcb" && !Set("DISPLAY")) return Tr("Shell", "there is no display (DISPLAY is not set)");
  return {};
}

// While the application object is made, a fatal message from the toolkit means it
// found no display it could use (one that does not answer, say): it would abort the
// process, so the program refuses as it does without a display.
QtMessageHandler toolkitHandler = nullptr;

void RefuseWithoutWindow(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  if (type != QtFatalMsg) {
    if (toolkitHandler) toolkitHandler(type, context, message);
    return;
  }
  ReportNoWindow(Tr("Shell", "the display cannot be used"));
  std::fflush(stderr);
  std::_Exit(kNoWindowExit);
}

}  // namespace

int RunPasaje(int argc, char** argv) {
  LoadTranslations();
  if (const std::string missing = MissingDisplay(argc, argv); !missing.empty()) {
    ReportNoWindow(missing);
    return kNoWindowExit;
  }
  UseQtEventLoop();
  toolkitHandler = qInstallMessageHandler(&RefuseWithoutWindow);
  QApplication application(argc, argv);
  qInstallMessageHandler(toolkitHandler);
  LoadTranslations();
  QApplication::setApplicationName(QString::fromLocal8Bit(ProgramTitle(argc > 0 ? argv[0] : "pasaje")));
  QApplication::setWindowIcon(QIcon(QStringLiteral(":/pasar.png")));

  auto pasaje = std::make_unique<TPasaje>();

  std::unique_ptr<TModulo> modulo;
  try {
    modulo = std::make_unique<TModulo>(LoadSettings());
  } catch (const EClientLibraryError& error) {
    ShowErrorBox(error.what(), Tr("Shell", "Application Error"));
    return 1;
  }
  pasaje->BindDataSource(*modulo);
  std::string failure;
  try {
    modulo->DataModuleCreate();
  } catch (const std::exception& error) {
    failure = error.what();
  }
  // Before the box, so that a stop signal while it is up closes it and ends the program.
  CloseOnSignals(*pasaje);
  if (!failure.empty()) ShowErrorBox(failure);

  if (!pasaje->CloseRequested()) {
    pasaje->ShowCentred();
    QApplication::exec();
  }

  pasaje->hide();
  HandleEvent([&] { modulo->DataModuleDestroy(); });
  modulo.reset();
  pasaje.reset();
  return 0;
}

}  // namespace pasaje
