#pragma once

#include <exception>
#include <string>

#include "vantorix_sdk/export.h"

namespace vantorix_sdk {

// The library's own exception: thrown by the configuration key readers and writers only,
// and caught by the configuration's load and save.
class VANTORIX_SDK_API vantorix_exception : public std::exception {
 public:
  explicit vantorix_exception(const char* message);
  vantorix_exception(const vantorix_exception& other);
  const char* what() const noexcept override;

 private:
  std::string _message;
};

}  // namespace vantorix_sdk
