# Renders one manual page with scdoc, the version in its footer, and a gzipped
# copy for the package (gzip -n: no name or time, the same bytes every build).
# Usage: cmake -DSCDOC=<scdoc> -DSOURCE=<page.scd> -DOUTPUT=<page> -DFOOTER=<text> -P manual_page.cmake
file(READ "${SOURCE}" text)
# The first line names the page, "NAME(SECTION)"; scdoc takes the footer's
# text after it.
string(REGEX REPLACE "^([^\n]*\\([0-9]\\))[^\n]*" "\\1 \"${FOOTER}\"" text "${text}")
file(WRITE "${OUTPUT}.scd" "${text}")
execute_process(COMMAND "${SCDOC}" INPUT_FILE "${OUTPUT}.scd" OUTPUT_FILE "${OUTPUT}"
                RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "scdoc failed on ${SOURCE}")
endif()
execute_process(COMMAND gzip -9nc "${OUTPUT}" OUTPUT_FILE "${OUTPUT}.gz" RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "gzip failed on ${OUTPUT}")
endif()
