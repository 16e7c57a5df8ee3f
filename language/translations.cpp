/*
 * Picks one language from the environment and keeps it, with two translators, in a single shared
 * object. LoadTranslations empties that object, tries the preferred languages in order, stops at
 * the first one the program has a file for, then routes the engine's texts through Translate and
 * installs both translators. TextLocale gives the language found by the latest call.
 */
#include "translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

#include "texts.h"

namespace pasaje {
namespace {

struct TTranslations {
  QTranslator program;
  QTranslator toolkit;
  QLocale locale = QLocale::c();
};

TTranslations& Translations() {
  static TTranslations translations;
  return translations;
}

// The locale of messages, read afresh (Qt keeps the one it found first). GNU's
// LANGUAGE, a list of languages by preference, counts only beside a locale other than C.
QStringList PreferredLanguages() {
  QString messages;
  // The first variable that is not empty decides, so LC_ALL=C gives no languages even with
  // LANG=es_ES.UTF-8.
  for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    messages = qEnvironmentVariable(variable);
    if (!messages.isEmpty()) break;
  }
  if (messages.isEmpty() || messages == QLatin1String("C") || messages == QLatin1String("POSIX") ||
      messages.startsWith(QLatin1String("C.")))
    return {};
  QStringList languages = qEnvironmentVariable("LANGUAGE").split(QLatin1Char(':'), Qt::SkipEmptyParts);
  languages.append(messages);
  return languages;
}

std::string Translate(const char* context, const char* source) {
  return Translations().program.translate(context, source).toStdString();
}

}  // namespace

void LoadTranslations() {
  TTranslations& translations = Translations();
  // Taken out before reloading, as installing again would list the same translator twice.
  if (QCoreApplication::instance()) {
    QCoreApplication::removeTranslator(&translations.program);
    QCoreApplication::removeTranslator(&translations.toolkit);
  }
  static_cast<void>(translations.program.load(QString()));
  static_cast<void>(translations.toolkit.load(QString()));
  translations.locale = QLocale::c();
  for (const QString& language : PreferredLanguages()) {
    const QLocale locale(language);
    // QLocale turns a name it does not know into C, which is passed over.
    if (locale.language() == QLocale::C) continue;
    if (translations.program.load(locale, QStringLiteral("pasaje"), QStringLiteral("_"), QStringLiteral(":/i18n"))) {
      translations.locale = locale;
      // Qt's own file may be absent; the program's language is kept all the same.
      static_cast<void>(translations.toolkit.load(locale, QStringLiteral("qtbase"), QStringLiteral("_"),
                                                  QLibraryInfo::path(QLibraryInfo::TranslationsPath)));
      break;
    }
  }
  SetTranslator(&Translate);
  if (QCoreApplication::instance()) {
    // Qt asks the translator installed last first, so the program's texts come before the
    // toolkit's.
    QCoreApplication::installTranslator(&translations.toolkit);
    QCoreApplication::installTranslator(&translations.program);
  }
}

QLocale TextLocale() { return Translations().locale; }

}  // namespace pasaje
