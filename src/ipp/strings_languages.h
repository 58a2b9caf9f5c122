// SPDX-License-Identifier: Apache-2.0
// The one strings file of the printer application and the one language it
// is in, as the web interface's words are served (application.cpp).
//
// For every strings file of a language, PAPPL 1.3.1 names the language in
// printer-strings-languages-supported, but adds that attribute to the
// printer's stored attributes rather than to the response, once more on
// every Get-Printer-Attributes that asks for it, and answers with what is
// stored: the first such request gets no value, and from the third on the
// answer holds the attribute twice and more (which ipptool's conformance
// suite refuses), while the printer's attributes grow without end.
// strings_languages.cpp, linked into the program, lets PAPPL add it only
// once, so that every later answer holds it once.
#pragma once

namespace kantero {

inline constexpr const char* kStringsLanguage = "en";
inline constexpr const char* kStringsPath = "/en.strings";

}  // namespace kantero
