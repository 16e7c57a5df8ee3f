#include "windowing.h"

#include <QApplication>
#include <QMessageBox>

#include <cctype>

namespace pasaje {

std::string ProgramTitle(std::string_view executablePath) {
  std::string_view name = executablePath;
  if (const auto slash = name.find_last_of('/'); slash != std::string_view::npos) name.remove_prefix(slash + 1);
  name = name.substr(0, name.find('.'));
  std::string title(name);
  for (size_t i = 1; i < title.size(); ++i)
    title[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(title[i])));
  return title;
}

std::string ErrorBoxText(std::string_view message) {
  std::string text(message);
  if (!text.empty() && static_cast<unsigned char>(text.back()) > static_cast<unsigned char>('.')) text += '.';
  return text;
}

static QString ToDisplay(std::string_view bytes) {
  // Our own texts are UTF-8; server texts are plain ASCII or WIN1252 bytes.
  const QByteArray raw(bytes.data(), static_cast<qsizetype>(bytes.size()));
  const QString utf8 = QString::fromUtf8(raw);
  if (!utf8.contains(QChar::ReplacementCharacter)) return utf8;
  return QString::fromLatin1(raw);
}

std::string DisplayText(std::string_view message) { return ToDisplay(message).toStdString(); }

void ShowErrorBox(std::string_view message, std::string_view caption) {
  QMessageBox box(QMessageBox::Critical, caption.empty() ? QCoreApplication::applicationName() : ToDisplay(caption),
                  ToDisplay(ErrorBoxText(message)), QMessageBox::Ok);
  box.setWindowModality(Qt::ApplicationModal);
  box.exec();
}

void ProcessPendingEvents() { QCoreApplication::processEvents(QEventLoop::AllEvents); }

void UseQtEventLoop() {
  if (!qEnvironmentVariableIsSet("QT_NO_GLIB")) qputenv("QT_NO_GLIB", "1");
}

}  // namespace pasaje
