// SPDX-License-Identifier: Apache-2.0
// Lets PAPPL 1.3.1 add printer-strings-languages-supported to a printer's
// stored attributes only once (strings_languages.h).
//
// The program's own ippAddStrings comes before libcups's for every library
// loaded into it (the dynamic linker finds the program's definition
// first). When the message already holds that one attribute in the same
// group, it adds no second one and gives back the one there (IPP allows an
// attribute once in a group); every other call goes to libcups's function
// unchanged.
#include <cups/ipp.h>
#include <dlfcn.h>

#include <cstring>

namespace {

constexpr const char* kLanguages = "printer-strings-languages-supported";

using AddStrings = ipp_attribute_t* (*)(ipp_t*, ipp_tag_t, ipp_tag_t, const char*, int, const char*,
                                        const char* const*);

AddStrings libcupsAddStrings() {
  static const AddStrings next = reinterpret_cast<AddStrings>(dlsym(RTLD_NEXT, "ippAddStrings"));
  return next;
}

// The attribute `name` of `group` in ipp, or nullptr.
ipp_attribute_t* heldInGroup(ipp_t* ipp, ipp_tag_t group, const char* name) {
  for (ipp_attribute_t* attr = ippFindAttribute(ipp, name, IPP_TAG_ZERO); attr != nullptr;
       attr = ippFindNextAttribute(ipp, name, IPP_TAG_ZERO)) {
    if (ippGetGroupTag(attr) == group) return attr;
  }
  return nullptr;
}

}  // namespace

extern "C" ipp_attribute_t* ippAddStrings(ipp_t* ipp, ipp_tag_t group, ipp_tag_t valueTag,
                                          const char* name, int count, const char* language,
                                          const char* const* values) {
  if (ipp != nullptr && name != nullptr && std::strcmp(name, kLanguages) == 0) {
    if (ipp_attribute_t* held = heldInGroup(ipp, group, name)) return held;
  }
  const AddStrings next = libcupsAddStrings();
  return next != nullptr ? next(ipp, group, valueTag, name, count, language, values) : nullptr;
}
