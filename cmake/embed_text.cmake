# Writes a C++ source that holds a text file as one NUL-terminated array, so
# the program carries the text and needs no file beside it at run time:
#   cmake -DINPUT=file -DOUTPUT=file.cc -DSYMBOL=kName -DNAMESPACE=a::b -P embed_text.cmake
# Every byte is written as an escape, so the text may hold anything (quotes,
# backslashes, bytes of any code set) and arrives exactly as stored.
foreach(variable INPUT OUTPUT SYMBOL NAMESPACE)
  if(NOT DEFINED ${variable})
    message(FATAL_ERROR "embed_text.cmake needs -D${variable}=...")
  endif()
endforeach()

file(READ "${INPUT}" hex HEX)
string(LENGTH "${hex}" hex_length)
set(lines "")
set(position 0)
while(position LESS hex_length)
  string(SUBSTRING "${hex}" ${position} 32 chunk)  # sixteen bytes to a line
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "\\\\x\\1" chunk "${chunk}")
  string(APPEND lines "    \"${chunk}\"\n")
  math(EXPR position "${position} + 32")
endwhile()

get_filename_component(name "${INPUT}" NAME)
file(WRITE "${OUTPUT}"
  "// Generated from ${name} by embed_text.cmake; do not edit.\n"
  "namespace ${NAMESPACE} {\n\n"
  "extern const char ${SYMBOL}[];\n"
  "const char ${SYMBOL}[] =\n"
  "${lines}"
  "    \"\";\n\n"
  "}  // namespace ${NAMESPACE}\n")
