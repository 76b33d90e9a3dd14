/*
 * Gathers the values that describe a ticket from the request and lays them out as procedure
 * inputs. The inputs are appended without names, so the order of the calls here is the order the
 * procedure receives. A caller appends the leading inputs first, then the ticket fields, then
 * anything of its own, such as the solution that close passes last.
 */
#include "requests/ticket_fields.h"

#include "db/stored_procedure_call.h"
#include "db/value_conversion.h"
#include "run/request_file.h"
#include "run/run_state.h"

namespace kestrel {

TicketFields ReadTicketFields(RunState& state) {
  TicketFields f;
  f.user_id = GetValueFromPair(state, "REQUEST_USER_ID");
  f.system = GetValueFromPair(state, "REQUEST_SYSTEM");
  f.component = GetValueFromPair(state, "REQUEST_COMPONENT");
  f.item = GetValueFromPair(state, "REQUEST_ITEM");
  f.module = GetValueFromPair(state, "REQUEST_MODULE");
  f.severity = GetValueFromPair(state, "REQUEST_SEVERITY");
  f.problem_code = GetValueFromPair(state, "REQUEST_PROBLEM_CODE");
  f.description = GetValueFromPair(state, "REQUEST_DESCRIPTION");
  f.problem_type = GetValueFromPair(state, "REQUEST_PROBLEM_TYPE");
  return f;
}

void AddLeadingInputs(db::StoredProcedureCall& call, const RunState& state, int32_t api_handle) {
  call.AddObjectInputs(state.ObjectCid, state.ObjectId);
  call.AddIntegerInput(api_handle);
}

void AddTicketFieldInputs(db::StoredProcedureCall& call, const TicketFields& f,
                          SeverityWidth width) {
  call.AddTextInput(100, f.user_id);
  call.AddTextInput(100, f.system);
  call.AddTextInput(100, f.component);
  call.AddTextInput(100, f.item);
  call.AddTextInput(100, f.module);
  // The severity stays text until this line. Both widths go through the same AddIntegerInput call,
  // so the choice changes the conversion and not the input's position.
  call.AddIntegerInput(width == SeverityWidth::k16Bit ? db::TextToInteger16(f.severity)
                                                      : db::TextToInteger32(f.severity));
  call.AddTextInput(100, f.problem_code);
  call.AddWideTextInput(255, f.description);
  call.AddTextInput(100, f.problem_type);
}

}  // namespace kestrel
