# Authenticode signing of what ships (tools/sign-module): the deliverables as ship_module
# strips them (cmake/SymbolStore.cmake) and the installer (tools/make-installer). The
# certificate is the maker's PKCS#12 file when VANTREL_SIGNING_PKCS12 names one (its
# password comes from the environment variable VANTREL_SIGNING_PASSWORD at build time, never
# from the cache), otherwise the project's test certificate under out/test-signing.
# Writes signing.sh in the build tree, the same settings for the tools' scripts.
set(VANTREL_SIGNING_PKCS12 "" CACHE FILEPATH
    "PKCS#12 file of the code-signing certificate (empty: the project's test certificate)")
set(VANTREL_SIGNING_TIMESTAMP_URL "" CACHE STRING
    "RFC 3161 time-stamping server for the signatures (empty: no time stamp)")

# The command that signs one file in place: the file's path follows it.
set(VANTREL_SIGN_COMMAND "${PROJECT_SOURCE_DIR}/tools/sign-module")
if(VANTREL_SIGNING_PKCS12)
  list(APPEND VANTREL_SIGN_COMMAND --pkcs12 "${VANTREL_SIGNING_PKCS12}")
endif()
if(VANTREL_SIGNING_TIMESTAMP_URL)
  list(APPEND VANTREL_SIGN_COMMAND --timestamp "${VANTREL_SIGNING_TIMESTAMP_URL}")
endif()

configure_file(${CMAKE_CURRENT_LIST_DIR}/signing.sh.in ${CMAKE_BINARY_DIR}/signing.sh @ONLY)
