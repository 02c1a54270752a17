// The parameters: the letters k, t, r, s and n of the function language, which the user sets,
// drags and sweeps. Their values are a plain array, so that a run's options, a plot file and a
// cache key can hold them; a parameter never set is 0, as the language has always read it.
#pragma once

#include <array>
#include <string>

#include "draw_state.h"

namespace graph3d {

inline constexpr int kParameterCount = 5;
// Lower case, in the order the values are kept and the windows list them. z is no parameter:
// beside f(x, y) it would read as the height.
inline constexpr std::array<char, kParameterCount> kParameterLetters = {'k', 't', 'r', 's', 'n'};

using ParameterValues = std::array<double, kParameterCount>;
using ParameterSet = std::array<bool, kParameterCount>;

// The index of a parameter letter, either case; -1 for any other character.
int ParameterIndex(char letter);

// The parameters the function uses, judged on its encoded form, where a letter can only be a
// variable (never part of a name such as "sin"). A function that does not encode uses none.
ParameterSet ParametersUsed(const std::string& function);

// Where the evaluation reads them.
void SetParameters(TDraw3D& draw, const ParameterValues& values);

}  // namespace graph3d
