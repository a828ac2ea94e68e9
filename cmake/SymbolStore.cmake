# The symbol store: for every module that ships, the build keeps the full image (with its
# DWARF) under the key a crash dump finds it by, the shipped file's name, TimeDateStamp and
# SizeOfImage (tools/crashreports/symbol_store.py). Stripping stamps the current time, so a
# module is stripped once, into shipped/ next to the target file, and that very file is what
# installs and ships from then on (tools/lib/deploy.sh, tools/demo). Every build tree of the
# source, the demo's own included, files into the same store: the keys keep builds apart.
set(VANTREL_SYMBOL_STORE "${PROJECT_SOURCE_DIR}/out/symbols" CACHE PATH
    "Folder of the symbol store that every build of a shipped module is filed in")

# How a shipped module is stripped: its debug information and its COFF symbol table go.
# Section names are then cut to the eight bytes of the section header (the i686 modules'
# .eh_frame becomes .eh_fram), as in images of other linkers: a longer name keeps a string
# table behind the header's symbol table pointer. Neither the loader nor the runtime's
# unwinder looks a section up by name, and the crash analysis reads the full image.
set(VANTREL_SHIP_STRIP_OPTIONS --strip-all --long-section-names disable)

# ship_module(<target> [SIGNED]): after each link, the target stripped of its debug
# information and its COFF symbol table (every internal name) into shipped/<file name>
# beside it, and the full image, which keeps both, filed in the store under that file's key.
# The store checks that the two files are one build: every section of the shipped file lies
# in the full one unchanged. SIGNED: the maker's deliverables are signed
# (cmake/CodeSigning.cmake) before they are filed; a signature leaves the key and the
# sections as they were.
function(ship_module target)
  cmake_parse_arguments(PARSE_ARGV 1 ARG "SIGNED" "" "")
  set(shippedFolder "$<TARGET_FILE_DIR:${target}>/shipped")
  set(shippedFile "${shippedFolder}/$<TARGET_FILE_NAME:${target}>")
  set(signCommand)
  if(ARG_SIGNED)
    set(signCommand COMMAND ${VANTREL_SIGN_COMMAND} "${shippedFile}")
  endif()
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E make_directory "${shippedFolder}"
    COMMAND ${CMAKE_OBJCOPY} ${VANTREL_SHIP_STRIP_OPTIONS} "$<TARGET_FILE:${target}>" "${shippedFile}"
    ${signCommand}
    COMMAND ${VANTREL_PYTHON} "${PROJECT_SOURCE_DIR}/tools/symbol-store" add "${VANTREL_SYMBOL_STORE}" "${shippedFile}"
            "$<TARGET_FILE:${target}>"
    COMMENT "Stripping ${target} into shipped/ and filing its full image in ${VANTREL_SYMBOL_STORE}"
    VERBATIM)
endfunction()
