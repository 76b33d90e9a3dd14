#!/usr/bin/env python3
"""A small TDS 7.x server that stands in for the service-desk database in tests.

It speaks just enough of the protocol for FreeTDS's ODBC driver: PRELOGIN
(encryption not supported), LOGIN7, SQL batches (answered with DONE) and RPC
requests, which it answers from a JSON scenario file:

{
  "users": {"kestrel": "secret"},          # accepted logins; absent: any login
  "databases": ["Object"],                 # databases a login may open; absent: any
  "login": "silent",                       # optional: never answer PRELOGIN;
                                           # "silent_after_prelogin": answer it, then
                                           # never answer LOGIN7; "trickle": send the
                                           # PRELOGIN and LOGIN7 replies one byte at a time
  "trickle_seconds": 2,                    # the pause between trickled bytes
  "procedures": {
    "_Name": {
      "result_sets": [{"columns": [{"name": "id", "type": "int"},
                                    {"name": "txt", "type": "varchar", "size": 50}],
                       "rows": [[1, "a"], [null, null]]}],
      "outputs": [7, "text", null],        # output parameters, in order
      "return_status": 0,
      "errors": [{"number": 50000, "state": 1, "class": 16, "message": "...",
                  "server": "KESTREL", "procedure": "_Name", "line": 1}],
      "behaviour": "drop" | "silent"       # close the socket / never answer
                 | "trickle"               # send the whole reply one byte at a time
                 | "flood_info",           # send informational messages for ever
      "error_count": 100000                # beside "errors": this many more error
                                           # tokens (number 50000, "Flood N.")
    }
  }
}

A result set may also hold, beside or instead of "rows":
      "generate": {"count": 100000, "row": ["P-{n}", "{n}", "fixed text"]}
  which appends `count` rows made from the template, "{n}" in a value standing
  for the row's number (1, 2, ...; an int column takes the text as a number);
  such rows are sent as they are made, so a large answer costs the server no
  memory;
      "error": {"number": 1205, "message": "...", ...}
  an error token (fields as in "errors") sent right after the set's rows, its
  DONE marked as failed, as a statement that fails after some rows does;
      "drop_after_rows": 3
  the server sends the set's columns and its first 3 rows, then closes the
  connection in the middle of the set;
      "stall_after_rows": 3
  as drop_after_rows, but the server then keeps the connection open and says
  nothing more;
      "trickle_after_rows": 3
  the set's columns and first 3 rows go out at once, everything after them
  one byte at a time.
A "generate" count of null makes rows that never end.

Column types: int, bigint, varchar, nvarchar, datetime ("YYYY-MM-DDTHH:MM:SS"),
float. Output values take the type the client declared for the parameter.
An unknown procedure gets error 2812. Every login, SQL batch and RPC is
written as one JSON line to the log file (passwords are never logged).
The server stops after --max-seconds and on SIGTERM.
"""

import argparse
import datetime
import itertools
import json
import os
import signal
import socket
import struct
import sys
import threading
import time

# Packet types.
PKT_SQL_BATCH = 0x01
PKT_RPC = 0x03
PKT_REPLY = 0x04
PKT_ATTENTION = 0x06
PKT_LOGIN7 = 0x10
PKT_PRELOGIN = 0x12

# Data types.
T_NULL = 0x1F
T_INT1 = 0x30
T_BIT = 0x32
T_INT2 = 0x34
T_INT4 = 0x38
T_INT8 = 0x7F
T_FLT8 = 0x3E
T_INTN = 0x26
T_BITN = 0x68
T_FLTN = 0x6D
T_DATETIMN = 0x6F
T_BIGVARCHR = 0xA7
T_BIGCHAR = 0xAF
T_NVARCHAR = 0xE7
T_NCHAR = 0xEF

FIXED_LENGTHS = {T_INT1: 1, T_BIT: 1, T_INT2: 2, T_INT4: 4, T_INT8: 8, T_FLT8: 8, T_NULL: 0}
VARIABLE_BYTE_TYPES = {T_INTN, T_BITN, T_FLTN, T_DATETIMN}
TEXT_TYPES = {T_BIGVARCHR, T_BIGCHAR, T_NVARCHAR, T_NCHAR}
WIDE_TYPES = {T_NVARCHAR, T_NCHAR}
TYPE_NAMES = {
    T_NULL: "null", T_INT1: "tinyint", T_BIT: "bit", T_INT2: "smallint", T_INT4: "int",
    T_INT8: "bigint", T_FLT8: "float", T_INTN: "int", T_BITN: "bit", T_FLTN: "float",
    T_DATETIMN: "datetime", T_BIGVARCHR: "varchar", T_BIGCHAR: "char",
    T_NVARCHAR: "nvarchar", T_NCHAR: "nchar",
}

# Latin1_General (code page 1252), case-insensitive: the server's collation.
# Narrow text travels in code page 1252; FreeTDS converts it to and from the
# client's locale character set.
COLLATION = bytes([0x09, 0x04, 0xD0, 0x00, 0x34])
NARROW_CODEC = "cp1252"

# Tokens.
TOK_COLMETADATA = 0x81
TOK_ERROR = 0xAA
TOK_INFO = 0xAB
TOK_LOGINACK = 0xAD
TOK_RETURNVALUE = 0xAC
TOK_RETURNSTATUS = 0x79
TOK_ROW = 0xD1
TOK_ENVCHANGE = 0xE3
TOK_DONE = 0xFD
TOK_DONEPROC = 0xFE
TOK_DONEINPROC = 0xFF

DONE_FINAL = 0x0000
DONE_MORE = 0x0001
DONE_ERROR = 0x0002
DONE_COUNT = 0x0010
DONE_ATTN = 0x0020

SERVER_NAME = "KESTRELPEER"
PACKET_SIZE = 4096


class Log:
    """JSON lines, one per event, flushed at once so a test can read them."""

    def __init__(self, path):
        self._lock = threading.Lock()
        self._file = open(path, "a", encoding="utf-8") if path else None

    def write(self, event):
        line = json.dumps(event, ensure_ascii=False)
        with self._lock:
            if self._file:
                self._file.write(line + "\n")
                self._file.flush()


class ConnectionClosed(Exception):
    pass


# ---------------------------------------------------------------- encoding ---

def ucs2(text):
    return text.encode("utf-16-le")


def b_varchar(text):
    data = ucs2(text)
    return bytes([len(data) // 2]) + data


def us_varchar(text):
    data = ucs2(text)
    return struct.pack("<H", len(data) // 2) + data


def token_with_length(token, body):
    return bytes([token]) + struct.pack("<H", len(body)) + body


class Dropped(Exception):
    """The scenario closes the connection here."""


class PacketWriter:
    """Sends one reply as it is built: full packets go out at once, the rest
    with the end-of-message flag on finish()."""

    def __init__(self, session, ptype):
        self.session = session
        self.ptype = ptype
        self.pending = bytearray()
        self.number = 0

    def write(self, data):
        self.pending += data
        room = PACKET_SIZE - 8
        if len(self.pending) >= 16 * room:
            whole = len(self.pending) // room * room
            if whole == len(self.pending):
                whole -= room  # keep something for the final packet
            self.flush(whole)

    def flush(self, size=None):
        """Sends the first `size` pending bytes (all of them) as full packets."""
        size = len(self.pending) if size is None else size
        room = PACKET_SIZE - 8
        out = bytearray()
        for start in range(0, size, room):
            piece = self.pending[start:start + room]
            self.number += 1
            out += struct.pack(">BBHHBB", self.ptype, 0, len(piece) + 8, 0, self.number % 256, 0)
            out += piece
        self.session.send(out)
        del self.pending[:size]

    def finish(self):
        self.number += 1
        piece = bytes(self.pending)
        header = struct.pack(">BBHHBB", self.ptype, 0x01, len(piece) + 8, 0, self.number % 256, 0)
        self.session.send(header + piece)
        self.pending = bytearray()


class Session:
    """One client connection."""

    def __init__(self, sock, scenario, log):
        self.sock = sock
        self.scenario = scenario
        self.log = log
        self.tds_version = 0x74000004
        self.user = None
        self.trickle = False  # send one byte at a time
        self.trickle_seconds = float(scenario.get("trickle_seconds", 2))

    # ------------------------------------------------------------ transport --

    def send(self, data):
        if not self.trickle:
            self.sock.sendall(data)
            return
        for i in range(len(data)):
            self.sock.sendall(data[i:i + 1])
            time.sleep(self.trickle_seconds)

    def read_exact(self, count):
        data = b""
        while len(data) < count:
            chunk = self.sock.recv(count - len(data))
            if not chunk:
                raise ConnectionClosed()
            data += chunk
        return data

    def read_message(self):
        """Reads packets up to the end of message; returns (type, payload)."""
        payload = b""
        while True:
            header = self.read_exact(8)
            ptype, status, length = header[0], header[1], struct.unpack(">H", header[2:4])[0]
            payload += self.read_exact(length - 8)
            if status & 0x01:
                return ptype, payload

    def send_message(self, ptype, payload):
        chunk = PACKET_SIZE - 8
        pieces = [payload[i:i + chunk] for i in range(0, len(payload), chunk)] or [b""]
        for number, piece in enumerate(pieces, start=1):
            status = 0x01 if number == len(pieces) else 0x00
            header = struct.pack(">BBHHBB", ptype, status, len(piece) + 8, 0, number % 256, 0)
            self.send(header + piece)

    @property
    def v72(self):
        return (self.tds_version >> 24) >= 0x72

    # --------------------------------------------------------------- tokens --

    def done(self, token, status, count=0):
        rows = struct.pack("<Q", count) if self.v72 else struct.pack("<I", count)
        return bytes([token]) + struct.pack("<HH", status, 0xE0 if token == TOK_DONEPROC else 0) + rows

    def error(self, number, state, severity, message, server="", proc="", line=1):
        body = struct.pack("<iBB", number, state, severity) + us_varchar(message)
        body += b_varchar(server) + b_varchar(proc)
        body += struct.pack("<i", line) if self.v72 else struct.pack("<h", line)
        return token_with_length(TOK_ERROR, body)

    def info(self, number, message, proc=""):
        body = struct.pack("<iBB", number, 1, 0) + us_varchar(message)
        body += b_varchar(SERVER_NAME) + b_varchar(proc)
        body += struct.pack("<i", 1) if self.v72 else struct.pack("<h", 1)
        return token_with_length(TOK_INFO, body)

    def env_change(self, kind, new, old):
        if kind == 7:  # collation: B_VARBYTE values
            body = bytes([kind, len(new)]) + new + bytes([len(old)]) + old
        else:
            body = bytes([kind]) + b_varchar(new) + b_varchar(old)
        return token_with_length(TOK_ENVCHANGE, body)

    def login_ack(self):
        body = bytes([1]) + struct.pack(">I", self.tds_version) + b_varchar("Kestrel Test Peer")
        body += bytes([16, 0, 0x10, 0x00])
        return token_with_length(TOK_LOGINACK, body)

    def user_type(self):
        return struct.pack("<I", 0) if self.v72 else struct.pack("<H", 0)

    # ---------------------------------------------------------------- login --

    def handle_prelogin(self, payload):
        options = [
            (0x00, bytes([16, 0, 0x10, 0x00, 0, 0])),  # VERSION
            (0x01, bytes([0x02])),                      # ENCRYPTION: not supported
            (0x02, bytes([0x00])),                      # INSTOPT
            (0x03, b""),                                # THREADID
            (0x04, bytes([0x00])),                      # MARS off
        ]
        offset = len(options) * 5 + 1
        head, data = b"", b""
        for token, value in options:
            head += struct.pack(">BHH", token, offset + len(data), len(value))
            data += value
        self.send_message(PKT_REPLY, head + b"\xff" + data)

    @staticmethod
    def login_string(record, position, obfuscated=False):
        offset, length = struct.unpack_from("<HH", record, position)
        raw = bytearray(record[offset:offset + 2 * length])
        if obfuscated:
            for i, b in enumerate(raw):
                b ^= 0xA5
                raw[i] = ((b << 4) & 0xF0) | (b >> 4)
        return bytes(raw).decode("utf-16-le", errors="replace")

    def handle_login(self, record):
        # LOGIN7 carries the version least significant byte first; LOGINACK echoes it.
        self.tds_version = int.from_bytes(record[4:8], "little")
        user = self.login_string(record, 40)
        password = self.login_string(record, 44, obfuscated=True)
        database = self.login_string(record, 68)
        app = self.login_string(record, 48)
        users = self.scenario.get("users")
        accepted = users is None or users.get(user) == password
        self.log.write({"event": "login", "user": user, "accepted": accepted,
                        "database": database, "app": app,
                        "tds_version": "%08x" % self.tds_version})
        databases = self.scenario.get("databases")
        if accepted and databases is not None and database not in databases:
            # SQL Server refuses the database first, then the login itself.
            reply = self.error(4060, 1, 11, 'Cannot open database "%s" requested by the login. '
                               'The login failed.' % database, SERVER_NAME, "", 1)
            reply += self.error(18456, 1, 14, "Login failed for user '%s'." % user, SERVER_NAME, "", 1)
            reply += self.done(TOK_DONE, DONE_ERROR)
            self.log.write({"event": "database_refused", "database": database})
            self.send_message(PKT_REPLY, reply)
            return False
        if not accepted:
            reply = self.error(18456, 1, 14, "Login failed for user '%s'." % user, SERVER_NAME, "", 1)
            reply += self.done(TOK_DONE, DONE_ERROR)
            self.send_message(PKT_REPLY, reply)
            return False
        self.user = user
        reply = self.env_change(1, database or "master", "master")
        reply += self.env_change(7, COLLATION, b"")
        reply += self.env_change(2, "us_english", "")
        reply += self.login_ack()
        reply += self.env_change(4, str(PACKET_SIZE), str(PACKET_SIZE))
        reply += self.done(TOK_DONE, DONE_FINAL)
        self.send_message(PKT_REPLY, reply)
        return True

    # ---------------------------------------------------------- requests ----

    def skip_all_headers(self, payload):
        if not self.v72 or len(payload) < 4:
            return 0
        total = struct.unpack_from("<I", payload, 0)[0]
        return total if 4 <= total <= len(payload) else 0

    def handle_sql_batch(self, payload):
        text = payload[self.skip_all_headers(payload):].decode("utf-16-le", errors="replace")
        self.log.write({"event": "sql_batch", "text": text})
        self.send_message(PKT_REPLY, self.done(TOK_DONE, DONE_FINAL))

    def read_type_info(self, data, pos):
        """Returns (info dict, new position)."""
        tds_type = data[pos]
        pos += 1
        info = {"tds_type": tds_type}
        if tds_type in FIXED_LENGTHS:
            info["max_length"] = FIXED_LENGTHS[tds_type]
        elif tds_type in VARIABLE_BYTE_TYPES:
            info["max_length"] = data[pos]
            pos += 1
        elif tds_type in TEXT_TYPES:
            info["max_length"] = struct.unpack_from("<H", data, pos)[0]
            pos += 2
            info["collation"] = data[pos:pos + 5].hex()
            pos += 5
        else:
            raise ValueError("unsupported parameter type 0x%02x" % tds_type)
        return info, pos

    @staticmethod
    def read_plp(data, pos):
        total = struct.unpack_from("<Q", data, pos)[0]
        pos += 8
        if total == 0xFFFFFFFFFFFFFFFF:
            return None, pos
        value = b""
        while True:
            size = struct.unpack_from("<I", data, pos)[0]
            pos += 4
            if size == 0:
                return value, pos
            value += data[pos:pos + size]
            pos += size

    def read_value(self, info, data, pos):
        tds_type = info["tds_type"]
        if tds_type in FIXED_LENGTHS:
            size = FIXED_LENGTHS[tds_type]
            raw = data[pos:pos + size]
            pos += size
            if tds_type == T_NULL:
                return None, pos
        elif tds_type in VARIABLE_BYTE_TYPES:
            size = data[pos]
            pos += 1
            if size == 0:
                return None, pos
            raw = data[pos:pos + size]
            pos += size
        else:
            if info["max_length"] == 0xFFFF:
                raw, pos = self.read_plp(data, pos)
            else:
                size = struct.unpack_from("<H", data, pos)[0]
                pos += 2
                raw = None if size == 0xFFFF else data[pos:pos + size]
                if raw is not None:
                    pos += size
            if raw is None:
                return None, pos
            codec = "utf-16-le" if tds_type in WIDE_TYPES else NARROW_CODEC
            return raw.decode(codec, errors="replace"), pos
        if tds_type in (T_FLT8, T_FLTN):
            return (struct.unpack("<d", raw)[0] if len(raw) == 8 else struct.unpack("<f", raw)[0]), pos
        if tds_type == T_DATETIMN:
            days, ticks = struct.unpack("<iI", raw)
            moment = datetime.datetime(1900, 1, 1) + datetime.timedelta(days=days, milliseconds=ticks * 10 / 3)
            return moment.isoformat(), pos
        return int.from_bytes(raw, "little", signed=True), pos

    def handle_rpc(self, payload):
        pos = self.skip_all_headers(payload)
        name_length = struct.unpack_from("<H", payload, pos)[0]
        pos += 2
        if name_length == 0xFFFF:
            name = "#proc%d" % struct.unpack_from("<H", payload, pos)[0]
            pos += 2
        else:
            name = payload[pos:pos + 2 * name_length].decode("utf-16-le")
            pos += 2 * name_length
        pos += 2  # option flags
        params = []
        while pos < len(payload):
            if payload[pos] in (0x80, 0xFF, 0xFE):  # batch separators: one call only
                break
            name_chars = payload[pos]
            pos += 1
            param_name = payload[pos:pos + 2 * name_chars].decode("utf-16-le")
            pos += 2 * name_chars
            status = payload[pos]
            pos += 1
            info, pos = self.read_type_info(payload, pos)
            value, pos = self.read_value(info, payload, pos)
            size = info["max_length"]
            if info["tds_type"] in WIDE_TYPES:
                size //= 2
            entry = {"name": param_name, "type": TYPE_NAMES.get(info["tds_type"], "?"),
                     "tds_type": info["tds_type"], "max_length": info["max_length"],
                     "size": size, "output": bool(status & 0x01), "value": value}
            if "collation" in info:
                entry["collation"] = info["collation"]
            params.append({**entry, "_info": info})
        self.log.write({"event": "rpc", "procedure": name,
                        "parameters": [{k: v for k, v in p.items() if k != "_info"} for p in params]})
        return name, params

    # ------------------------------------------------------------- results --

    def column_type_info(self, column):
        kind = column["type"]
        if kind == "int":
            return bytes([T_INTN, 4])
        if kind == "bigint":
            return bytes([T_INTN, 8])
        if kind == "float":
            return bytes([T_FLTN, 8])
        if kind == "datetime":
            return bytes([T_DATETIMN, 8])
        if kind == "varchar":
            return bytes([T_BIGVARCHR]) + struct.pack("<H", column.get("size", 255)) + COLLATION
        if kind == "nvarchar":
            return bytes([T_NVARCHAR]) + struct.pack("<H", 2 * column.get("size", 255)) + COLLATION
        raise ValueError("unsupported column type " + kind)

    @staticmethod
    def encode_value(kind, value):
        if kind in ("int", "bigint"):
            if value is None:
                return b"\x00"
            size = 4 if kind == "int" else 8
            return bytes([size]) + int(value).to_bytes(size, "little", signed=True)
        if kind == "float":
            return b"\x00" if value is None else b"\x08" + struct.pack("<d", float(value))
        if kind == "datetime":
            if value is None:
                return b"\x00"
            moment = datetime.datetime.fromisoformat(value)
            delta = moment - datetime.datetime(1900, 1, 1)
            ms = delta.seconds * 1000 + delta.microseconds // 1000
            return b"\x08" + struct.pack("<iI", delta.days, round(ms * 3 / 10))
        if kind in ("varchar", "nvarchar"):
            if value is None:
                return b"\xff\xff"
            raw = str(value).encode("utf-16-le" if kind == "nvarchar" else NARROW_CODEC, errors="replace")
            return struct.pack("<H", len(raw)) + raw
        raise ValueError("unsupported value type " + kind)

    def encode_row(self, columns, row):
        out = bytearray([TOK_ROW])
        for column, value in zip(columns, row):
            out += self.encode_value(column["type"], value)
        return out

    def generated_rows(self, columns, generate):
        """The encoded rows of a "generate" template; values without "{n}"
        are encoded once."""
        parts = []
        for column, value in zip(columns, generate["row"]):
            if isinstance(value, str) and "{n}" in value:
                parts.append((column["type"], value))
            else:
                parts.append(self.encode_value(column["type"], value))
        count = generate["count"]
        for n in itertools.count(1) if count is None else range(1, count + 1):
            out = bytearray([TOK_ROW])
            for part in parts:
                if isinstance(part, tuple):
                    kind, template = part
                    text = template.replace("{n}", str(n))
                    out += self.encode_value(kind, int(text) if kind in ("int", "bigint") else text)
                else:
                    out += part
            yield out

    def write_result_set(self, writer, result):
        columns = result["columns"]
        out = bytes([TOK_COLMETADATA]) + struct.pack("<H", len(columns))
        for column in columns:
            out += self.user_type() + struct.pack("<H", 0x0001)  # nullable
            out += self.column_type_info(column) + b_varchar(column["name"])
        writer.write(out)
        rows = (self.encode_row(columns, row) for row in result.get("rows", []))
        if "generate" in result:
            rows = itertools.chain(rows, self.generated_rows(columns, result["generate"]))
        drop_after = result.get("drop_after_rows")
        stall_after = result.get("stall_after_rows")
        trickle_after = result.get("trickle_after_rows")
        count = 0
        for row in rows:
            if count == drop_after or count == stall_after:
                break
            if count == trickle_after:
                writer.flush()
                self.trickle = True
            writer.write(row)
            count += 1
        if drop_after is not None:
            writer.flush()  # what was made so far reaches the client, then the line goes dead
            raise Dropped()
        if stall_after is not None:
            writer.flush()
            self.wait_silently()
            raise Dropped()
        status = DONE_MORE | DONE_COUNT
        if "error" in result:
            writer.write(self.error_token(result["error"], ""))
            status |= DONE_ERROR
        writer.write(self.done(TOK_DONEINPROC, status, count))

    def error_token(self, err, procedure):
        return self.error(err.get("number", 50000), err.get("state", 1), err.get("class", 16),
                          err.get("message", ""), err.get("server", SERVER_NAME),
                          err.get("procedure", procedure), err.get("line", 1))

    def return_value(self, ordinal, param, value):
        info = param["_info"]
        tds_type = info["tds_type"]
        if tds_type in TEXT_TYPES:
            kind = "nvarchar" if tds_type in WIDE_TYPES else "varchar"
            max_length = info["max_length"] if info["max_length"] != 0xFFFF else 8000
            type_info = bytes([T_NVARCHAR if kind == "nvarchar" else T_BIGVARCHR])
            type_info += struct.pack("<H", max_length) + COLLATION
        elif tds_type in (T_FLT8, T_FLTN):
            kind, type_info = "float", bytes([T_FLTN, 8])
        elif tds_type == T_DATETIMN:
            kind, type_info = "datetime", bytes([T_DATETIMN, 8])
        elif info["max_length"] == 8:
            kind, type_info = "bigint", bytes([T_INTN, 8])
        else:
            kind, type_info = "int", bytes([T_INTN, 4])
        name = param["name"] or "@out%d" % ordinal
        body = struct.pack("<H", ordinal) + b_varchar(name) + bytes([0x01])
        body += self.user_type() + struct.pack("<H", 0x0001) + type_info
        return bytes([TOK_RETURNVALUE]) + body + self.encode_value(kind, value)

    def answer_rpc(self, name, params):
        procedures = self.scenario.get("procedures", {})
        if name not in procedures:
            reply = self.error(2812, 62, 16, "Could not find stored procedure '%s'." % name,
                               SERVER_NAME, "", 1)
            self.send_message(PKT_REPLY, reply + self.done(TOK_DONEPROC, DONE_ERROR))
            return True
        proc = procedures[name]
        behaviour = proc.get("behaviour")
        if behaviour == "drop":
            return False
        if behaviour == "silent":
            self.wait_silently()
            return False
        writer = PacketWriter(self, PKT_REPLY)
        if behaviour == "trickle":
            self.trickle = True
        if behaviour == "flood_info":
            for n in itertools.count(1):
                writer.write(self.info(50000 + n % 1000, "Flood %d." % n, name))
        try:
            for result in proc.get("result_sets", []):
                self.write_result_set(writer, result)
        except Dropped:
            return False
        reply = b""
        errors = proc.get("errors", [])
        for err in errors:
            reply += self.error_token(err, name)
        flood = proc.get("error_count", 0)
        if flood:
            writer.write(reply)
            reply = b""
        for n in range(1, flood + 1):
            writer.write(self.error(50000, 1, 16, "Flood %d." % n, SERVER_NAME, name, 1))
        reply += bytes([TOK_RETURNSTATUS]) + struct.pack("<i", proc.get("return_status", 0))
        outputs = list(proc.get("outputs", []))
        ordinal = 0
        for index, param in enumerate(params):
            if param["output"]:
                value = outputs[ordinal] if ordinal < len(outputs) else None
                ordinal += 1
                reply += self.return_value(index, param, value)
        status = DONE_ERROR if errors or flood else DONE_FINAL
        writer.write(reply + self.done(TOK_DONEPROC, status))
        writer.finish()
        return True

    def wait_silently(self):
        """Reads and ignores everything (including attention) until the client leaves."""
        try:
            while self.sock.recv(4096):
                pass
        except OSError:
            pass

    # ---------------------------------------------------------------- loop --

    def run(self):
        try:
            ptype, payload = self.read_message()
            login_mode = self.scenario.get("login")
            self.trickle = login_mode == "trickle"
            if ptype == PKT_PRELOGIN:
                if login_mode == "silent":
                    self.wait_silently()
                    return
                self.handle_prelogin(payload)
                ptype, payload = self.read_message()
            if login_mode == "silent_after_prelogin":
                self.log.write({"event": "login_ignored"})
                self.wait_silently()
                return
            if ptype != PKT_LOGIN7 or not self.handle_login(payload):
                return
            self.trickle = False
            while True:
                ptype, payload = self.read_message()
                if ptype == PKT_SQL_BATCH:
                    self.handle_sql_batch(payload)
                elif ptype == PKT_RPC:
                    name, params = self.handle_rpc(payload)
                    if not self.answer_rpc(name, params):
                        return
                elif ptype == PKT_ATTENTION:
                    self.send_message(PKT_REPLY, self.done(TOK_DONE, DONE_ATTN))
                else:
                    self.log.write({"event": "unexpected_packet", "type": ptype})
                    return
        except (ConnectionClosed, ConnectionError):
            pass
        except Exception as exc:  # a test server reports, it does not crash
            self.log.write({"event": "server_error", "error": repr(exc)})
        finally:
            try:
                self.sock.shutdown(socket.SHUT_RDWR)
            except OSError:
                pass
            self.sock.close()


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--scenario", required=True, help="JSON scenario file")
    parser.add_argument("--port", type=int, default=0, help="port on 127.0.0.1 (0: any free one)")
    parser.add_argument("--port-file", help="file to write the chosen port to")
    parser.add_argument("--log", help="JSON-lines log of logins and calls")
    parser.add_argument("--max-seconds", type=float, default=300, help="stop after this long")
    args = parser.parse_args()

    with open(args.scenario, encoding="utf-8") as f:
        scenario = json.load(f)
    log = Log(args.log)

    listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    listener.bind(("127.0.0.1", args.port))
    listener.listen(16)
    port = listener.getsockname()[1]
    if args.port_file:
        temporary = args.port_file + ".tmp"
        with open(temporary, "w") as f:
            f.write("%d\n" % port)
        os.replace(temporary, args.port_file)  # readers never see a partial file
    print(port, flush=True)

    signal.signal(signal.SIGTERM, lambda *_: os._exit(0))
    timer = threading.Timer(args.max_seconds, lambda: os._exit(0))
    timer.daemon = True
    timer.start()

    while True:
        client, _ = listener.accept()
        client.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        threading.Thread(target=Session(client, scenario, log).run, daemon=True).start()


if __name__ == "__main__":
    sys.exit(main())
