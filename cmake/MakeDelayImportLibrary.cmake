# Run by delay_load_system_dlls (DelayLoadedSystemDlls.cmake) as a build step:
#   cmake -DNM=<nm> -DDLLTOOL=<dlltool> -DIMPORT_LIBRARY=<libX.a> -DDLL=<X>
#         -DIMPORT_PREFIX=<__imp__ or __imp_> -DKILL_AT=<ON|OFF> -DOUTPUT=<dir/libX.a>
#         -P MakeDelayImportLibrary.cmake
# Lists every entry point that the toolchain's import library of the DLL names and makes
# from that list a library of the same name whose entry points load the DLL on their
# first call (dlltool --output-delaylib).
execute_process(COMMAND ${NM} ${IMPORT_LIBRARY} OUTPUT_VARIABLE symbols COMMAND_ERROR_IS_FATAL ANY)
string(REGEX MATCHALL "[ \t]I[ \t]${IMPORT_PREFIX}[^\r\n]+" entries "${symbols}")
set(names "")
string(LENGTH "${IMPORT_PREFIX}" prefix_length)
foreach(entry ${entries})
  string(REGEX REPLACE "^[ \t]I[ \t]" "" symbol "${entry}")
  string(SUBSTRING "${symbol}" ${prefix_length} -1 name)
  list(APPEND names "${name}")
endforeach()
list(REMOVE_DUPLICATES names)
list(LENGTH names count)
if(count EQUAL 0)
  message(FATAL_ERROR "${IMPORT_LIBRARY} names no entry points")
endif()
list(JOIN names "\n" exports)
get_filename_component(folder "${OUTPUT}" DIRECTORY)
set(definition "${folder}/${DLL}.def")
file(WRITE "${definition}" "LIBRARY ${DLL}.dll\nEXPORTS\n${exports}\n")
set(kill_at "")
if(KILL_AT)
  # i686 names carry their argument size (Name@8); the DLL exports them without it.
  set(kill_at --kill-at)
endif()
execute_process(COMMAND ${DLLTOOL} ${kill_at} --input-def "${definition}" --dllname ${DLL}.dll
                        --output-delaylib "${OUTPUT}"
                COMMAND_ERROR_IS_FATAL ANY)
