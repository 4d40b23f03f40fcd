# scripts/run builds what it starts, and nothing of the tests or benchmarks:
# the commands of its targets (as ninja would run them in a fresh build/)
# make both programs (tavelia also writes the PDF of tavelia-cli) and every file they read beside
# them, and no test or benchmark.
#   cmake -DBUILD=<build folder> -DSOURCE=<source folder> -P RunTargetsTest.cmake
file(STRINGS ${SOURCE}/scripts/run line REGEX "scripts/build\" ")
string(REGEX REPLACE ".*scripts/build\" +" "" targets "${line}")
separate_arguments(targets UNIX_COMMAND "${targets}")
if(NOT targets)
  message(FATAL_ERROR "no targets found in scripts/run")
endif()
execute_process(COMMAND ninja -C ${BUILD} -t commands ${targets}
  RESULT_VARIABLE result OUTPUT_VARIABLE commands ERROR_VARIABLE errors)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "ninja -t commands ${targets}: ${errors}")
endif()
foreach(output bin/tavelia bin/tavelia-cli bin/Sourse2.r5r bin/Sourse3.r5r bin/TAVELIHP.chm)
  if(NOT commands MATCHES "${output}( |\n|$)")
    message(FATAL_ERROR "scripts/run (${targets}) does not build ${output}")
  endif()
endforeach()
foreach(unwanted tests-bin/ bench/ gtest benchmark)
  string(FIND "${commands}" "${unwanted}" at)
  if(NOT at EQUAL -1)
    message(FATAL_ERROR "scripts/run (${targets}) builds ${unwanted}")
  endif()
endforeach()
