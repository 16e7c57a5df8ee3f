#pragma once

#include <algorithm>
#include <string_view>
#include <vector>

namespace pasaje {

// The item of `items` (columns, fields: anything with a `name`) of exactly that name:
// "codigo" and CODIGO are two columns. Null when there is none.
template <typename T>
const T* Named(const std::vector<T>& items, std::string_view name) {
  const auto found = std::find_if(items.begin(), items.end(), [&](const T& item) { return item.name == name; });
  return found == items.end() ? nullptr : &*found;
}

// The same, with the name matched regardless of its case (in ASCII letters).
template <typename T>
const T* NamedIgnoringCase(const std::vector<T>& items, std::string_view name) {
  const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  const auto found = std::find_if(items.begin(), items.end(), [&](const T& item) {
    return std::equal(item.name.begin(), item.name.end(), name.begin(), name.end(),
                      [&](char a, char b) { return lower(a) == lower(b); });
  });
  return found == items.end() ? nullptr : &*found;
}

}  // namespace pasaje
