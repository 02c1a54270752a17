/*
 * Maps parameter letters to indices, finds which of them occur in a function's encoded form, and
 * copies a set of values into the drawing state in the same index order.
 */
#include "parameters.h"

#include "expression.h"

namespace graph3d {

int ParameterIndex(char letter) {
  if (letter >= 'A' && letter <= 'Z') letter = static_cast<char>(letter - 'A' + 'a');
  for (int i = 0; i < kParameterCount; ++i)
    if (kParameterLetters[static_cast<std::size_t>(i)] == letter) return i;
  return -1;
}

ParameterSet ParametersUsed(const std::string& function) {
  ParameterSet used = {};
  const std::string encoded = EncodeExpression(function);
  if (encoded == kErrorBadExpression) return used;
  // The encoded letters are upper case; numbers are digits and points, names are code bytes.
  for (const char c : encoded) {
    const int index = ParameterIndex(c);
    if (index >= 0) used[static_cast<std::size_t>(index)] = true;
  }
  return used;
}

void SetParameters(TDraw3D& draw, const ParameterValues& values) {
  // The indices must follow kParameterLetters, where k is 0, r is 2 and n is 4.
  draw.VarK = values[0];
  draw.VarT = values[1];
  draw.VarR = values[2];
  draw.VarS = values[3];
  draw.VarN = values[4];
}

}  // namespace graph3d
