/*
 * Plays the operator of the whole program inside the test's own process. RunProgram publishes its
 * local state through `driver`, and a timer polls the screen every 2 ms, also within the nested
 * event loop of a modal box. Each tick deals with a visible message box first and turns to the
 * window only when there is none. What it saw is returned once RunPasaje ends.
 */
#include "program_driver.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

#include <vector>

#include "UPasaje.h"
#include "shell.h"

namespace pasaje::test {
namespace {

struct TDriver {
  TProgramRun run;
  std::function<void(TPasaje&)> onWindow;
  std::function<void(TPasaje&)> duringRun;
  bool windowHandled = false;
  QMessageBox* held = nullptr;  // the box left up for onBox
};

// Outside TDriver because LeaveBoxesUp sets it before RunProgram has made one.
std::function<void()> onBox;

TDriver* driver = nullptr;

TPasaje* FindWindow() {
  for (QWidget* widget : QApplication::topLevelWidgets())
    if (auto* window = dynamic_cast<TPasaje*>(widget)) return window;
  return nullptr;
}

void Watch() {
  if (!driver) return;
  if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()); box && box->isVisible()) {
    // Already recorded: without this, each tick would record the same box again.
    if (box == driver->held) return;
    TPasaje* window = FindWindow();
    driver->run.boxes.push_back({box->windowTitle().toStdString(), box->text().toStdString(),
                                 box->button(QMessageBox::Ok)->text().toStdString(),
                                 box->icon() == QMessageBox::Critical, window && window->isVisible()});
    if (onBox) {
      driver->held = box;
      onBox();
    } else {
      box->button(QMessageBox::Ok)->click();
    }
    return;
  }
  TPasaje* window = FindWindow();
  if (!window || !window->isVisible()) return;
  // Set before the callback is queued, so later ticks cannot queue it twice.
  if (!driver->windowHandled) {
    driver->windowHandled = true;
    driver->run.windowShown = true;
    driver->run.buttonEnabledAtShow = window->Ejecutar->isEnabled();
    // Outside this timer's own call, so that the watch goes on during a run it starts.
    QTimer::singleShot(0, window, [window] {
      if (driver->onWindow)
        driver->onWindow(*window);
      else
        window->close();
    });
    return;
  }
  if (driver->duringRun) driver->duringRun(*window);
}

void InstallWatcher() {
  auto* timer = new QTimer(qApp);
  QObject::connect(timer, &QTimer::timeout, &Watch);
  timer->start(2);
}

}  // namespace

TProgramRun RunProgram(std::function<void(TPasaje&)> onWindow, std::function<void(TPasaje&)> duringRun,
                       const std::string& executable) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  static bool installed = false;
  if (!installed) {
    // Qt runs the routine when the application object is constructed; registering it again would
    // give a second timer.
    qAddPreRoutine(&InstallWatcher);
    installed = true;
  }
  TDriver state;
  state.onWindow = std::move(onWindow);
  state.duringRun = std::move(duringRun);
  driver = &state;
  std::string argument0 = "/usr/local/bin/" + executable;
  std::vector<char*> argv{argument0.data(), nullptr};
  int argc = 1;
  state.run.exitCode = RunPasaje(argc, argv.data());
  // `state` dies on return, so no later tick may reach it.
  driver = nullptr;
  onBox = nullptr;
  return state.run;
}

void LeaveBoxesUp(std::function<void()> whenShown) { onBox = std::move(whenShown); }

void AnswerHeldBox() {
  if (!driver || !driver->held) return;
  QMessageBox* box = driver->held;
  // Forgotten before the click, since a later box could reuse the address and be passed over as
  // already seen.
  driver->held = nullptr;
  box->button(QMessageBox::Ok)->click();
}

// Counts boxes once recorded, so from within `whenShown` the first box already gives 1.
std::size_t BoxesShown() { return driver ? driver->run.boxes.size() : 0; }

void ClickButton(TPasaje& window) {
  QTest::mouseClick(window.Ejecutar, Qt::LeftButton);
}

}  // namespace pasaje::test
