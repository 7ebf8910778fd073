#include "bookmaker/natural_order.h"

#include <cstddef>

namespace bookmaker {

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
char Fold(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

// Compares the digit runs starting at a[i] and b[j] by value, moving i and j
// past them; a value's leading zeros do not count.
int CompareNumbers(std::string_view a, std::size_t& i, std::string_view b, std::size_t& j) {
  while (i < a.size() && a[i] == '0' && i + 1 < a.size() && IsDigit(a[i + 1])) ++i;
  while (j < b.size() && b[j] == '0' && j + 1 < b.size() && IsDigit(b[j + 1])) ++j;
  std::size_t ei = i, ej = j;
  while (ei < a.size() && IsDigit(a[ei])) ++ei;
  while (ej < b.size() && IsDigit(b[ej])) ++ej;
  int order = 0;
  if (ei - i != ej - j) {
    order = ei - i < ej - j ? -1 : 1;
  } else {
    for (std::size_t k = 0; k < ei - i && order == 0; ++k) {
      if (a[i + k] != b[j + k]) order = a[i + k] < b[j + k] ? -1 : 1;
    }
  }
  i = ei;
  j = ej;
  return order;
}

}  // namespace

bool NaturalLess(std::string_view a, std::string_view b) {
  std::size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    if (IsDigit(a[i]) && IsDigit(b[j])) {
      if (const int order = CompareNumbers(a, i, b, j); order != 0) return order < 0;
      continue;
    }
    const char ca = Fold(a[i]), cb = Fold(b[j]);
    if (ca != cb) return static_cast<unsigned char>(ca) < static_cast<unsigned char>(cb);
    ++i;
    ++j;
  }
  if ((i < a.size()) != (j < b.size())) return j < b.size();
  // Names alike but for case or leading zeros keep one fixed order.
  return a < b;
}

}  // namespace bookmaker
