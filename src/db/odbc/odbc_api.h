#pragma once

// The ODBC API, included the way each platform needs it: Windows' sql.h
// relies on the types windows.h declares, so that comes first there.
#ifdef _WIN32
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#endif

#include <sql.h>
#include <sqlext.h>
