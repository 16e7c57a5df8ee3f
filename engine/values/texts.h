#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

namespace pasaje {

// The texts for people that the program adds, outside the window: `source` is the
// English text, `context` groups it for the translator. The translation tools read
// every call of Tr as they read QCoreApplication::translate, so both arguments are
// string literals. Without a translator set, or for a text it does not hold, the
// English text.
std::string Tr(const char* context, const char* source);

// Where Tr finds its translations (UTF-8 results; an empty result means none); set
// once at start-up, before any thread of the program makes a text.
using TTranslator = std::string (*)(const char* context, const char* source);
void SetTranslator(TTranslator translator);

// `text` with %1 to %9 replaced by `arguments` in order, as QString::arg fills a
// translated text; a translation may put them in another order.
std::string Arg(std::string_view text, std::initializer_list<std::string_view> arguments);

}  // namespace pasaje
