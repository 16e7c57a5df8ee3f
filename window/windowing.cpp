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

namespace {

// Windows-1252 from 0x80 to 0x9F; its five undefined codes stay the C1 controls.
constexpr char16_t kWin1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// The length of the well-formed UTF-8 sequence at the start of `bytes`, 0 when there is none.
size_t Utf8Sequence(std::string_view bytes) {
  const auto byte = [&](size_t i) { return static_cast<unsigned char>(bytes[i]); };
  const unsigned char lead = byte(0);
  if (lead < 0x80) return 1;
  size_t length = 0;
  unsigned char low = 0x80, high = 0xBF;  // the second byte's range
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  if (bytes.size() < length || byte(1) < low || byte(1) > high) return 0;
  for (size_t i = 2; i < length; ++i)
    if (byte(i) < 0x80 || byte(i) > 0xBF) return 0;
  return length;
}

// Our own texts are UTF-8. A server's text quotes a value in the character set of
// its column: UTF-8 for names and UTF8 columns, one byte a character for the others.
// Each well-formed UTF-8 sequence reads as UTF-8, every other byte as Windows-1252.
QString ToDisplay(std::string_view bytes) {
  QString text;
  text.reserve(static_cast<qsizetype>(bytes.size()));
  while (!bytes.empty()) {
    size_t run = 0;
    for (size_t length; run < bytes.size() && (length = Utf8Sequence(bytes.substr(run))) != 0;) run += length;
    text += QString::fromUtf8(bytes.data(), static_cast<qsizetype>(run));
    bytes.remove_prefix(run);
    if (bytes.empty()) break;
    const auto single = static_cast<unsigned char>(bytes.front());
    text += single < 0xA0 ? QChar(kWin1252High[single - 0x80]) : QChar(single);
    bytes.remove_prefix(1);
  }
  return text;
}

}  // namespace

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
