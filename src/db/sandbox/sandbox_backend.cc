/*
 * Opens a desk file as a database connection and runs procedure calls on it. The path is resolved,
 * the file opened and the login checked before a back end is made, so a SandboxBackend here starts
 * with an accepted login. Each call then passes through lookup, argument binding, the body and the
 * copying of outputs before its result sets are handed over.
 */
#include "db/sandbox/sandbox_backend.h"

#include "db/sandbox/desk_file.h"
#include "db/sandbox/password_hash.h"
#include "db/sandbox/procedure_arguments.h"
#include "db/sandbox/procedure_catalogue.h"
#include "db/sandbox/sql_server_errors.h"
#include "db/sandbox/sqlite_statement.h"
#include "platform/installed_paths.h"

namespace kestrel::db::sandbox {

namespace {

class SandboxBackend : public Backend {
 public:
  explicit SandboxBackend(std::unique_ptr<DeskFile> desk) : desk_(std::move(desk)) {}

  std::unique_ptr<Results> Execute(const std::string& procedure,
                                   std::vector<Parameter>& parameters) override {
    const ProcedureDefinition* definition = FindProcedure(procedure, parameters.size());
    if (!definition) ThrowUnknownProcedure(procedure);
    ProcedureCall call = BindArguments(*definition, parameters);
    std::vector<ResultSet> result_sets;
    try {
      result_sets = definition->body(*desk_, call);
    } catch (const DeskFileError& failure) {
      ThrowDeskFailure(failure);
    }
    // Reached only when the body returned normally, so a failed call leaves the caller's output
    // parameters as they were.
    ReturnOutputs(call, parameters);
    return CompleteResults(std::move(result_sets));
  }

 private:
  std::unique_ptr<DeskFile> desk_;
};

bool LoginAccepted(DeskFile& desk, const ConnectionString& cs) {
  Statement login(desk, "SELECT password_hash FROM db_logins WHERE login_name = ?1");
  // An unknown login and a wrong password both give false, and so the same "Login failed" error.
  if (!login.Bind(1, cs.uid).Step()) return false;
  return VerifyPassword(cs.password, login.Text(0));
}

}  // namespace

std::unique_ptr<Backend> OpenSandboxBackend(const ConnectionString& cs,
                                            const InstallationPaths& installation) {
  const std::string path = PathFromStateDirectory(installation, cs.server);
  if (path.empty()) ThrowCannotOpenDatabase(path, cs.uid);
  std::unique_ptr<DeskFile> desk;
  bool accepted = false;
  try {
    desk = DeskFile::OpenExisting(path);
    accepted = LoginAccepted(*desk, cs);
  } catch (const DeskFileError& failure) {
    ThrowDeskUnusableAtLogIn(path, cs.uid, failure);
  }
  if (!accepted) ThrowLoginFailed(cs.uid);
  return std::make_unique<SandboxBackend>(std::move(desk));
}

}  // namespace kestrel::db::sandbox
