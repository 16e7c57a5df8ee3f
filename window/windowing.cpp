/*
 * Carries plain byte strings into Qt: messages go through DisplayText into a QString, then into a
 * box whose exec() blocks the caller until it is closed.
 */
#include "windowing.h"

#include <QApplication>
#include <QMessageBox>

#include <cctype>

#include "display_text.h"
#include "error_box.h"

namespace pasaje {

std::string ProgramTitle(std::string_view executablePath) {
  std::string_view name = executablePath;
  if (const auto slash = name.find_last_of('/'); slash != std::string_view::npos) name.remove_prefix(slash + 1);
  // Without a dot, find returns npos and the whole name stays; "/opt/PASAJE.v2.bin" gives
  // "PASAJE", then "Pasaje".
  name = name.substr(0, name.find('.'));
  std::string title(name);
  // An empty title skips the loop; the unsigned char cast keeps bytes above 127 valid for tolower.
  for (size_t i = 1; i < title.size(); ++i)
    title[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(title[i])));
  return title;
}

namespace {

QString ToDisplay(std::string_view message) {
  const std::string text = DisplayText(message);
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

void ShowErrorBox(std::string_view message, std::string_view caption) {
  TErrorBox box(caption.empty() ? QCoreApplication::applicationName() : ToDisplay(caption),
                ToDisplay(ErrorBoxText(message)));
  box.setWindowModality(Qt::ApplicationModal);
  box.exec();
}

void ProcessPendingEvents() { QCoreApplication::processEvents(QEventLoop::AllEvents); }

void UseQtEventLoop() {
  // A variable set to an empty value also counts as set and is kept.
  if (!qEnvironmentVariableIsSet("QT_NO_GLIB")) qputenv("QT_NO_GLIB", "1");
}

}  // namespace pasaje
