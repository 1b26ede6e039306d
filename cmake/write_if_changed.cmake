# write_if_changed(PATH CONTENT): writes the file only when its content differs, so that what depends on
# a generated file is rebuilt only when it really changed.
function(write_if_changed path content)
  set(old "")
  if(EXISTS ${path})
    file(READ ${path} old)
  endif()
  if(NOT old STREQUAL content)
    file(WRITE ${path} "${content}")
  endif()
endfunction()
