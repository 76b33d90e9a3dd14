#pragma once

// Scenarios of the TDS test peer that more than one test of the built
// program plays, with what a ticket list request answers against them.

namespace kestrel::testing {

// The session opens, then the ticket list sends two of its ten rows and
// stalls: the call's timeout must end it.
inline constexpr char kTicketListStallsAfterTwoRows[] = R"({
    "procedures": {
      "_ZEMAutoConnect": {"outputs": [5, 0]},
      "_ZEMProblemList": {
        "result_sets": [{"columns": [{"name": "ProblemID", "type": "varchar", "size": 20}],
                         "generate": {"count": 10, "row": ["P-{n}"]},
                         "stall_after_rows": 2}]}}})";

// Its answer: the rows read stay in the response, followed by the call's
// timeout.
inline constexpr char kStalledTicketListResponse[] =
    "REQUEST_RETURN_CODE|1|1|0\r\n"
    "REQUEST_ERROR_MSG|1|1|Problem Query completed without error.\r\n"
    "REQUEST_PROBLEM_ID|1|1|P-1\r\n"
    "REQUEST_PROBLEM_ID|1|1|P-2\r\n"
    "REQUEST_RETURN_CODE|1|1|-2147217871\r\n"
    "REQUEST_ERROR_MSG|1|1|Timeout expired\r\n"
    "REQUEST_ERROR_SOURCE|1|1|KestrelbatchRequestProblemQuery\r\n";

// The answer of a run whose log-in ran out of time.
inline constexpr char kLoginTimeoutResponse[] =
    "REQUEST_RETURN_CODE|1|1|-2147217871\r\n"
    "REQUEST_ERROR_MSG|1|1|Timeout expired\r\n"
    "REQUEST_ERROR_SOURCE|1|1|KestrelbatchConnectToDatabase\r\n";

}  // namespace kestrel::testing
