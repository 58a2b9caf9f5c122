// SPDX-License-Identifier: Apache-2.0
// IPP keywords made from the names kantero's tables give their entries.
#pragma once

#include <string>

namespace kantero {

// The keyword of a name written in CamelCase: lower case, with a hyphen
// before each capital that follows a lower-case letter or a digit
// ("ErrorDiffusion" -> "error-diffusion", "PostcardRotated" ->
// "postcard-rotated", "Paper1" -> "paper1").
std::string keywordOf(const char* camelName);

}  // namespace kantero
