#pragma once

// The texts of DOUBLE PRECISION values, and the server's own reading of them.

#include <string>
#include <string_view>

namespace pasaje {

// The text in the program's number notation that the server's
// string-to-double conversion reads back as exactly `value`, with the fewest
// significant digits. The server does not round as strtod does, so these
// digits can differ from the shortest strtod text, and some values need
// more than 17 digits (up to 31). For the few values that no text reaches,
// the text read back nearest.
// Notation: fixed for 1E-4 <= |value| < 1E15 ("12.5", "0.0001"), otherwise
// one digit, the rest after a point, "E" and the exponent ("1E15",
// "-2.5E-7"). -0.0 gives "-0", which the server reads back as -0.0.
// Values too small for the server to read their digits (below about
// 1E-292) keep their digits, which the server refuses. Infinity and NaN,
// which Firebird never delivers, give "Infinity", "-Infinity" and "NaN",
// which the server refuses.
std::string DoubleText(double value);

// DoubleText appended to `out`, without allocating beyond that. Returns
// whether the server reads the text back as exactly `value`.
bool AppendDoubleText(std::string& out, double value);

// The server's conversion of a numeric text to DOUBLE PRECISION, reproduced
// step by step. Returns false where the server refuses the text.
bool ServerReadsDouble(std::string_view text, double& value);

}  // namespace pasaje
