#pragma once
#include <stdexcept>
#include <string>

// A text that should hold a number does not (or the number does not fit its type).
// Deliberately not part of the storage exception family: callers treat it as
// "any other error" and show its message.
class EConvertError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};
