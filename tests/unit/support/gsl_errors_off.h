// The program runs with GSL's error handler off (failures come back as status
// codes); a test that includes this header does the same.
#pragma once

#include <gsl/gsl_errno.h>

namespace test_support {

inline const bool kGslHandlerOff = [] {
  gsl_set_error_handler_off();
  return true;
}();

}  // namespace test_support
