#pragma once

namespace kestrel {

// Sets up the process before the run: a write past the file-size limit
// (ulimit -f) fails with EFBIG, reported like a full disk, instead of
// killing the process with SIGXFSZ and leaving its staged file behind.
void StartPosixProcess();

}  // namespace kestrel
