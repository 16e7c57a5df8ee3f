#pragma once

#include <QLocale>
#include <QString>

namespace pasaje {

// Chooses the language of the program's texts from the locale of messages (LANGUAGE,
// LC_ALL, LC_MESSAGES, LANG, as the C library reads them): the program's own texts
// and the toolkit's (the box's buttons) in that language when the program has it,
// English otherwise. Routes the engine's texts (Tr) through them, and installs them
// in the application object when there is one. May be called again: it reads the
// environment each time.
void LoadTranslations();

// The locale the texts are in: the user's when the program speaks their language
// (for its numbers: "29,3 s"), C otherwise.
QLocale TextLocale();

}  // namespace pasaje
