# delay_load_system_dlls(<target> <dll>...): the target binds the named system DLLs on the
# first call into each instead of at its start. Its link finds, for each -l<dll>, a
# library of the same name made from the toolchain's import library whose entry points
# load the DLL when first called (the toolchain's delay-load helper, __delayLoadHelper2).
# A program that often has nothing to do then starts without the DLLs' start-up work.
set(DELAY_IMPORT_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/MakeDelayImportLibrary.cmake)

# On i686 the system functions are declared without the import attribute, so that they
# are called through the entry points that these libraries give (see the i686 toolchain
# file, cmake/toolchain-i686-w64-mingw32.cmake). A tree configured before the toolchain
# file said so keeps its cached flags without it, and its delay-loaded calls would jump
# to 0.
if(CMAKE_SIZEOF_VOID_P EQUAL 4 AND NOT CMAKE_CXX_FLAGS MATCHES "(^| )-DDECLSPEC_IMPORT=( |$)")
  message(FATAL_ERROR "CMAKE_CXX_FLAGS lacks the i686 toolchain file's -DDECLSPEC_IMPORT=: "
                      "configure this tree afresh (cmake --preset win32 --fresh), and keep "
                      "-DDECLSPEC_IMPORT= in any CMAKE_CXX_FLAGS given on the command line")
endif()

function(delay_load_system_dlls target)
  set(folder ${CMAKE_BINARY_DIR}/delay-import)
  if(CMAKE_SIZEOF_VOID_P EQUAL 4)
    set(prefix __imp__)
    set(kill_at ON)
  else()
    set(prefix __imp_)
    set(kill_at OFF)
  endif()
  set(libraries "")
  foreach(dll ${ARGN})
    set(library ${folder}/lib${dll}.a)
    if(NOT TARGET delay_import_${dll})
      execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=lib${dll}.a
                      OUTPUT_VARIABLE import_library OUTPUT_STRIP_TRAILING_WHITESPACE)
      if(NOT EXISTS "${import_library}")
        message(FATAL_ERROR "the toolchain has no import library for ${dll}")
      endif()
      add_custom_command(OUTPUT ${library}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${folder}
        COMMAND ${CMAKE_COMMAND} -DNM=${CMAKE_NM} -DDLLTOOL=${CMAKE_DLLTOOL} -DIMPORT_LIBRARY=${import_library}
                -DDLL=${dll} -DIMPORT_PREFIX=${prefix} -DKILL_AT=${kill_at} -DOUTPUT=${library}
                -P ${DELAY_IMPORT_SCRIPT}
        DEPENDS ${import_library} ${DELAY_IMPORT_SCRIPT}
        COMMENT "Delay-load library of ${dll}.dll")
      add_custom_target(delay_import_${dll} DEPENDS ${library})
    endif()
    add_dependencies(${target} delay_import_${dll})
    set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${library})
  endforeach()
  # Searched before the toolchain's own folder, for this target's link only.
  target_link_directories(${target} BEFORE PRIVATE ${folder})
endfunction()
