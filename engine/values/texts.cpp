/*
 * Fetches a text through one process-wide function pointer, falling back to the source text, and
 * fills numbered marks.
 */
#include "texts.h"

#include <atomic>

namespace pasaje {
namespace {

std::atomic<TTranslator> translator{nullptr};

}  // namespace

std::string Tr(const char* context, const char* source) {
  if (const TTranslator translate = translator.load()) {
    std::string text = translate(context, source);
    if (!text.empty()) return text;
  }
  return source;
}

void SetTranslator(TTranslator translate) { translator.store(translate); }

std::string Arg(std::string_view text, std::initializer_list<std::string_view> arguments) {
  std::string filled;
  filled.reserve(text.size());
  // Scans only `text`, so a mark inside an argument stays as it is. With one argument "x", "%1 of
  // %2" gives "x of %2".
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 1 < text.size() && text[i + 1] >= '1' && text[i + 1] <= '9') {
      const auto number = static_cast<size_t>(text[i + 1] - '1');
      if (number < arguments.size()) {
        filled += arguments.begin()[number];
        ++i;
        continue;
      }
    }
    filled += text[i];
  }
  return filled;
}

}  // namespace pasaje
