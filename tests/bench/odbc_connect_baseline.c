/* Yardstick for the whole-run benchmarks: the least a run must do against the
 * server, through the same ODBC driver. Connects and disconnects; given a
 * procedure, also calls it the way a lookup does ({call NAME(?,?,?)} with a
 * varchar(4) and an int in, a varchar(255) out), reads every row of every
 * result set and then the output.
 * Usage: odbc_connect_baseline "DRIVER={SQL Server};SERVER=...;UID=...;PWD=..."
 *                              [PROCEDURE OBJECT_CID OBJECT_ID]
 * Exits 0 when everything asked succeeded. */
#include <sql.h>
#include <sqlext.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

/* Calls `procedure` on `dbc` and reads its whole answer; 1 on success. */
static int call_lookup(SQLHDBC dbc, const char* procedure, const char* cid, const char* id_text) {
  char sql[256];
  snprintf(sql, sizeof sql, "{call %s(?,?,?)}", procedure);
  SQLHSTMT stmt = SQL_NULL_HSTMT;
  if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, dbc, &stmt))) return 0;
  SQLSetStmtAttr(stmt, SQL_ATTR_QUERY_TIMEOUT, (SQLPOINTER)30, 0);
  char cid_buffer[5];
  snprintf(cid_buffer, sizeof cid_buffer, "%s", cid);
  SQLLEN cid_length = SQL_NTS;
  SQLINTEGER id = atoi(id_text);
  SQLLEN id_length = 0;
  char out[256] = "";
  SQLLEN out_length = SQL_NULL_DATA;
  SQLBindParameter(stmt, 1, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR, 4, 0, cid_buffer,
                   sizeof cid_buffer, &cid_length);
  SQLBindParameter(stmt, 2, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 0, 0, &id, 0, &id_length);
  SQLBindParameter(stmt, 3, SQL_PARAM_OUTPUT, SQL_C_CHAR, SQL_VARCHAR, 255, 0, out, sizeof out,
                   &out_length);
  SQLRETURN rc = SQLExecDirect(stmt, (SQLCHAR*)sql, SQL_NTS);
  int ok = SQL_SUCCEEDED(rc) || rc == SQL_NO_DATA;
  while (ok) {
    SQLSMALLINT columns = 0;
    SQLNumResultCols(stmt, &columns);
    if (columns > 0) {
      while (SQL_SUCCEEDED(SQLFetch(stmt))) {
        for (SQLUSMALLINT c = 1; c <= (SQLUSMALLINT)columns; ++c) {
          char field[256];
          SQLLEN field_length = 0;
          SQLGetData(stmt, c, SQL_C_CHAR, field, sizeof field, &field_length);
        }
      }
    }
    rc = SQLMoreResults(stmt);
    if (rc == SQL_NO_DATA) break;
    ok = SQL_SUCCEEDED(rc);
  }
  SQLFreeHandle(SQL_HANDLE_STMT, stmt);
  return ok && out_length != SQL_NULL_DATA;
}

int main(int argc, char** argv) {
  if (argc != 2 && argc != 5) {
    fprintf(stderr,
            "usage: odbc_connect_baseline CONNECTION_STRING [PROCEDURE OBJECT_CID OBJECT_ID]\n");
    return 2;
  }
  SQLHENV env = SQL_NULL_HENV;
  SQLHDBC dbc = SQL_NULL_HDBC;
  SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env);
  SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, (SQLPOINTER)SQL_OV_ODBC3, 0);
  SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc);
  SQLSetConnectAttr(dbc, SQL_ATTR_LOGIN_TIMEOUT, (SQLPOINTER)15, 0);
  SQLRETURN rc =
      SQLDriverConnect(dbc, NULL, (SQLCHAR*)argv[1], SQL_NTS, NULL, 0, NULL, SQL_DRIVER_NOPROMPT);
  int ok = SQL_SUCCEEDED(rc);
  if (ok && argc == 5) ok = call_lookup(dbc, argv[2], argv[3], argv[4]);
  if (SQL_SUCCEEDED(rc)) SQLDisconnect(dbc);
  SQLFreeHandle(SQL_HANDLE_DBC, dbc);
  SQLFreeHandle(SQL_HANDLE_ENV, env);
  return ok ? 0 : 1;
}
