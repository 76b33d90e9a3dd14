# Shared by the Wine test scripts; sourced, never run on its own.

# Ends the test with its reason on standard error.
fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# An absolute POSIX path as a Windows program under Wine names it (drive Z:).
windows_path() { local p=$1; printf 'Z:%s' "${p//\//\\}"; }
