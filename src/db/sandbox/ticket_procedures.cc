/*
 * Implements the procedures that create, update and close tickets, and lists them with their
 * parameters for the caller of TicketProcedures. Each one opens a WriteTransaction first, checks
 * the session, changes the tickets table and commits only on success. Update and close share
 * ChangeTicket, which leaves the commit to them. Refusals such as a dead session or a closed
 * ticket come back as a status output, while values that do not fit the table are thrown as SQL
 * Server errors.
 */
#include "db/sandbox/ticket_procedures.h"

#include <cstdio>

#include "db/sandbox/column_checks.h"
#include "db/sandbox/desk_clock.h"
#include "db/sandbox/desk_file.h"
#include "db/sandbox/sessions.h"
#include "db/sandbox/sql_server_errors.h"
#include "db/sandbox/sqlite_statement.h"
#include "db/sandbox/ticket_fields.h"

namespace kestrel::db::sandbox {

namespace {

// Used only in the error text for NULLs; the SQL here names the table `tickets`.
constexpr char kTicketsTable[] = "Object.dbo.Tickets";
constexpr size_t kSolutionColumn = 100;

std::vector<DeclaredParameter> LeadingInputs() {
  return {TextIn("@in1", 4), IntIn("@in2"), IntIn("@in3")};
}

std::vector<DeclaredParameter> Concat(std::vector<DeclaredParameter> a,
                                      const std::vector<DeclaredParameter>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Pads to at least seven digits: 42 gives PRB0000042, and 12345678 gives PRB12345678, uncut. The
// buffer fits the longest 64-bit value: 3 letters, 20 characters and the terminator make 24.
std::string ProblemIdFor(int64_t ticket_no) {
  char id[24];
  std::snprintf(id, sizeof id, "PRB%07lld", static_cast<long long>(ticket_no));
  return id;
}

// Answers @out1 problem id, @out2 creation date and @out3 status.
std::vector<ResultSet> CreateRequest(DeskFile& desk, ProcedureCall& call) {
  WriteTransaction transaction(desk);
  // Comes before the field checks, so a dead session answers 101 even when the fields are bad too.
  if (!IsLiveSession(desk, call.Integer("@in3"))) {
    call.SetOutput("@out1", std::string());
    call.SetOutput("@out2", std::string());
    call.SetOutput("@out3", int64_t{kTicketSessionNotLive});
    return {};
  }
  const TicketFields f = ReadTicketFields(call, 4);
  const std::optional<int64_t> object_id = call.Integer("@in2");
  // NULLs are refused before widths are checked, so a call with both faults gets error 515. The
  // checks also make the dereferences in the Bind calls below valid.
  if (!object_id) ThrowNullNotAllowed("object_id", kTicketsTable);
  if (!f.severity) ThrowNullNotAllowed("severity", kTicketsTable);
  CheckTicketColumns(f);

  Statement insert(
      desk,
      "INSERT INTO tickets (object_cid, object_id, session_handle, user_id, system, "
      "component, item, module, severity, problem_code, description, problem_type, "
      "date_entered) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, " DESK_NOW
      ") RETURNING ticket_no, date_entered");
  // Dereferencing @in3 relies on IsLiveSession having turned away a NULL handle.
  insert.Bind(1, call.Text("@in1")).Bind(2, *object_id).Bind(3, *call.Integer("@in3"));
  insert.Bind(4, f.user_id).Bind(5, f.system).Bind(6, f.component).Bind(7, f.item);
  insert.Bind(8, f.module).Bind(9, *f.severity).Bind(10, f.problem_code);
  insert.Bind(11, f.description).Bind(12, f.problem_type);
  // The first step inserts the ticket and stops on the RETURNING row, which has to be read before
  // the statement is stepped again.
  insert.Step();
  const int64_t ticket_no = insert.Integer(0);
  const std::string date_entered = insert.Text(1);
  // Steps past the returned row to the end, so that the INSERT is no longer active at the Commit.
  insert.Run();

  // The id is built from ticket_no, which is known only after the insert, hence a second
  // statement. Both share one transaction, so no ticket is committed without its id.
  const std::string problem_id = ProblemIdFor(ticket_no);
  Statement name(desk, "UPDATE tickets SET problem_id = ?1 WHERE ticket_no = ?2");
  name.Bind(1, problem_id).Bind(2, ticket_no).Run();
  transaction.Commit();

  call.SetOutput("@out1", problem_id);
  call.SetOutput("@out2", date_entered);
  call.SetOutput("@out3", int64_t{kTicketOk});
  return {};
}

// Shared by update and close: checks the session and the ticket, then applies
// the fields. Returns the status; on kTicketOk the ticket's number is set.
int ChangeTicket(DeskFile& desk, const ProcedureCall& call, int64_t& ticket_no) {
  if (!IsLiveSession(desk, call.Integer("@in3"))) return kTicketSessionNotLive;
  Statement find(desk, "SELECT ticket_no, status FROM tickets WHERE problem_id = ?1");
  // The order of these tests decides the status: session first, then an unknown id, then a ticket
  // that is not open. `ticket_no` is written only once all have passed.
  if (!find.Bind(1, call.Text("@in4")).Step()) return kTicketNotFound;
  if (find.Text(1) != "Open") return kTicketClosed;
  ticket_no = find.Integer(0);

  const TicketFields f = ReadTicketFields(call, 5);
  CheckTicketColumns(f);
  // An empty text becomes NULL through nullif, and coalesce then picks the stored value: '' keeps
  // the old system, 'MAIL' replaces it. A text field therefore cannot be blanked here. Severity
  // has no nullif, as NULL itself means "keep", so a 0 is stored.
  Statement update(desk,
                   "UPDATE tickets SET user_id = coalesce(nullif(?1, ''), user_id), "
                   "system = coalesce(nullif(?2, ''), system), "
                   "component = coalesce(nullif(?3, ''), component), "
                   "item = coalesce(nullif(?4, ''), item), "
                   "module = coalesce(nullif(?5, ''), module), "
                   "severity = coalesce(?6, severity), "
                   "problem_code = coalesce(nullif(?7, ''), problem_code), "
                   "description = coalesce(nullif(?8, ''), description), "
                   "problem_type = coalesce(nullif(?9, ''), problem_type), "
                   "date_updated = " DESK_NOW " WHERE ticket_no = ?10");
  update.Bind(1, f.user_id).Bind(2, f.system).Bind(3, f.component).Bind(4, f.item);
  update.Bind(5, f.module);
  if (f.severity) {
    update.Bind(6, *f.severity);
  } else {
    update.BindNull(6);
  }
  update.Bind(7, f.problem_code).Bind(8, f.description).Bind(9, f.problem_type);
  update.Bind(10, ticket_no).Run();
  return kTicketOk;
}

std::vector<ResultSet> UpdateRequest(DeskFile& desk, ProcedureCall& call) {
  WriteTransaction transaction(desk);
  int64_t ticket_no = 0;
  const int status = ChangeTicket(desk, call, ticket_no);
  // For any other status nothing was changed, and the transaction ends without a commit.
  if (status == kTicketOk) transaction.Commit();
  call.SetOutput("@out1", int64_t{status});
  return {};
}

std::vector<ResultSet> CloseRequest(DeskFile& desk, ProcedureCall& call) {
  WriteTransaction transaction(desk);
  int64_t ticket_no = 0;
  const int status = ChangeTicket(desk, call, ticket_no);
  if (status == kTicketOk) {
    const std::string solution = call.Text("@in14");
    // A solution that is too long throws before the Commit, so the field changes ChangeTicket has
    // just made are not committed either.
    CheckVarCharColumn(solution, kSolutionColumn);
    Statement close(desk,
                    "UPDATE tickets SET status = 'Closed', solution = ?1, date_closed = " DESK_NOW
                    " WHERE ticket_no = ?2");
    close.Bind(1, solution).Bind(2, ticket_no).Run();
    transaction.Commit();
  }
  call.SetOutput("@out1", int64_t{status});
  return {};
}

}  // namespace

std::vector<ProcedureDefinition> TicketProcedures() {
  auto create = Concat(LeadingInputs(), TicketFieldParameters(4));
  create.insert(create.end(), {TextOut("@out1", 20), TextOut("@out2", 50), IntOut("@out3")});

  // The problem id takes @in4, which moves the nine fields up to @in5 to @in13 and leaves @in14
  // for the solution. These numbers have to agree with those the procedures read.
  auto update = Concat(Concat(LeadingInputs(), {TextIn("@in4", 20)}), TicketFieldParameters(5));
  // Copied before @out1 is appended, so that @in14 can go ahead of the output in the close list.
  auto close = update;
  update.push_back(IntOut("@out1"));
  close.insert(close.end(), {TextIn("@in14", 100), IntOut("@out1")});

  return {{"_ZEMCreateRequest", std::move(create), CreateRequest},
          {"_ZEMUpdateRequest", std::move(update), UpdateRequest},
          {"_ZEMCloseRequest", std::move(close), CloseRequest}};
}

}  // namespace kestrel::db::sandbox
