#pragma once

#include <QByteArray>
#include <QString>

namespace kestrel::login::testing {

// Writes `bytes` to `path` (replacing it). Returns false on failure.
bool WriteFile(const QString& path, const QByteArray& bytes);

// Reads the whole of `path` (empty when missing).
QByteArray ReadFile(const QString& path);

// True when the calling process may write `path` even though its mode says
// read-only (root ignores permission bits).
bool PermissionBitsIgnored(const QString& path);

// Makes a FIFO at `path` (POSIX only). Returns false on failure.
bool MakeFifo(const QString& path);

}  // namespace kestrel::login::testing
