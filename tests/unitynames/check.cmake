# Runs the reader on fixtures.txt and compares its report with expected.txt: exit code 1 and
# every clash of the fixtures, nothing else.
execute_process(COMMAND ${TOOL} fixtures.txt RESULT_VARIABLE code OUTPUT_VARIABLE out
    ERROR_VARIABLE err)
file(READ ${EXPECTED} expected)
if(NOT code EQUAL 1)
    message(FATAL_ERROR "exit code ${code}, not 1\n${out}${err}")
endif()
if(NOT out STREQUAL expected)
    message(FATAL_ERROR "the report differs from expected.txt:\n${out}${err}")
endif()
message(STATUS "the reader finds every clash of the fixtures and nothing more")
