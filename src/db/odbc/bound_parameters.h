#pragma once

#include <vector>

#include "db/odbc/odbc_handle.h"
#include "db/parameter.h"

namespace kestrel::db::odbc {

// The buffers of a call's parameters, bound by position to a statement. They
// must outlive the execution and the reading of every result, since the
// driver fills the outputs only after the last result.
class BoundParameters {
 public:
  // Binds every parameter: adInteger as a 32-bit integer, adVarChar as narrow
  // text passed as bytes, adVarWChar as UTF-16 converted from the locale's
  // character set; each with its declared size. Throws DatabaseFailure.
  BoundParameters(const OdbcHandle& statement, const std::vector<Parameter>& parameters);
  ~BoundParameters();
  BoundParameters(const BoundParameters&) = delete;
  BoundParameters& operator=(const BoundParameters&) = delete;

  // Stores what the driver returned into each output's value (DbNull for
  // NULL). Valid once all results have been read.
  void StoreOutputs(std::vector<Parameter>& parameters) const;

 private:
  struct Slot;
  std::vector<Slot> slots_;
};

}  // namespace kestrel::db::odbc
