// The one way the filter's job ends early: a FilterError, thrown up to the
// filter's main, which reports it as an ERROR: line and exits with status 1.
#pragma once

#include <string>
#include <utility>

namespace kantero {

class FilterError {
 public:
  // reason: one English sentence without the "ERROR: " prefix, naming the
  // page or the file where that helps.
  explicit FilterError(std::string reason) : reason_(std::move(reason)) {}
  const std::string& reason() const { return reason_; }

 private:
  std::string reason_;
};

}  // namespace kantero
