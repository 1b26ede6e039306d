# The include check on a made-up tree of four modules: a; b on a; c on b; d on a.
cmake_minimum_required(VERSION 3.20)

set(failures "")
function(check name module source expect_ok expected_text)
  set(dir ${WORK_DIR}/${name})
  file(REMOVE_RECURSE ${dir})
  file(WRITE ${dir}/src/${module}/file.cpp "${source}")
  file(WRITE ${dir}/input.cmake "set(MODULE ${module})\nset(SOURCE_DIR ${dir})\nset(ALL_MODULES a b c d)\n"
    "set(DEPS_a)\nset(DEPS_b a)\nset(DEPS_c b)\nset(DEPS_d a)\nset(FILES ${dir}/src/${module}/file.cpp)\n")
  execute_process(COMMAND ${CMAKE_COMMAND} -DINPUT=${dir}/input.cmake -P ${CHECK_SCRIPT}
    RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
  # CMake wraps long messages: compare with the line breaks and indents folded.
  string(REGEX REPLACE "[ \n]+" " " out "${out}")
  if(expect_ok AND NOT status EQUAL 0)
    set(problem "refused: ${out}")
  elseif(NOT expect_ok AND status EQUAL 0)
    set(problem "accepted")
  elseif(NOT expect_ok AND NOT out MATCHES "${expected_text}")
    set(problem "message lacks '${expected_text}': ${out}")
  endif()
  if(problem)
    set(failures "${failures}${name}: ${problem}\n" PARENT_SCOPE)
  endif()
endfunction()

check(own_and_reachable_modules c
  "#include \"c/other.hpp\"\n#include \"b/x.hpp\"\n#include \"a/x.hpp\"\n#include <tl/expected.hpp>\n#include \"local.hpp\"\n#include <vector>\n"
  TRUE "")
check(comment_is_no_include a "// #include \"b/x.hpp\"\n/* see c/x.hpp */\n" TRUE "")
check(module_above b "#include \"a/x.hpp\"\n#include \"c/x.hpp\"\n" FALSE
  "module 'b' includes module 'c', which is not among its dependencies \\(a\\): src/b/file.cpp: c/x.hpp")
check(sibling_in_angle_brackets d "  #  include <b/y.hpp>\n" FALSE
  "module 'd' includes module 'b', .*\\(a\\): src/d/file.cpp: b/y.hpp")
check(module_without_dependencies a "#include \"d/x.hpp\"\n#include \"b/x.hpp\"\n" FALSE
  "module 'a' includes module 'd', 'b', .*\\(none\\)")

if(failures)
  message(FATAL_ERROR "${failures}")
endif()
