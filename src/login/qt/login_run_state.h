#pragma once

#include <QString>

namespace kestrel::login {

// The run-state values that the login dialog fills, under the names the run
// state gives them. Owned by the dialog's program and handed to the dialog by
// reference; the dialog writes them on a successful OK and never reads them
// back into its boxes.
struct LoginRunState {
  QString ServerName;
  QString UserId;
  QString Password;  // clear text, in memory only; the store gets it scrambled
};

}  // namespace kestrel::login
