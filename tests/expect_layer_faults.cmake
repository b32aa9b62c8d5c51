# Runs scripts/check_layers.py on the planted faults of tests/data/layers_bad and
# passes only when it fails with each of those faults: a check that finds nothing
# there is itself broken.
#   cmake -DPYTHON=... -DSOURCE_DIR=... -P expect_layer_faults.cmake
set(fixture ${SOURCE_DIR}/tests/data/layers_bad/src)
execute_process(
  COMMAND ${PYTHON} ${SOURCE_DIR}/scripts/check_layers.py ${SOURCE_DIR}/ARCHITECTURE.md ${fixture}
  RESULT_VARIABLE status ERROR_VARIABLE report OUTPUT_VARIABLE out)
message("${report}")
if(NOT status EQUAL 1)
  message(FATAL_ERROR "check_layers.py ended with status ${status}, not 1, on the planted faults")
endif()
set(expected
  "${fixture}/lsp/bad_third_party.cpp:3: #include <CLI/CLI.hpp>: src/lsp/ may include only "
  "${fixture}/lsp/bad_third_party.cpp:6: #include \"render/render_svg.h\": src/lsp/ may include only "
  "${fixture}/platform/bad_upward.h:6: #include \"common/file_replace.h\": src/platform/ may include nothing of ours"
  "${fixture}/unlisted/: a folder that the layer table of "
  "4 fault(s) outside the layer table")
foreach(line IN LISTS expected)
  string(FIND "${report}" "${line}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "check_layers.py did not report: ${line}")
  endif()
endforeach()
