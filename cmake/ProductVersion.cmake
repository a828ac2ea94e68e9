# Makes the target product_version: the header ProductVersion.h with the project's version
# in the forms the resources, the manifests and the code need; add_module_resources gives
# a module its resource script with its manifest generated from the variables set here.

set(PRODUCT_VERSION_DOTTED ${PROJECT_VERSION})
string(REPLACE "." "," PRODUCT_VERSION_COMMAS ${PROJECT_VERSION})
set(PRODUCT_VERSION_DIR ${CMAKE_BINARY_DIR}/product-version)
cmake_path(SET framework_dir NORMALIZE ${CMAKE_CURRENT_LIST_DIR}/../Win/framework)

# The short text (11.0.25.0 reads 11.0.25) has its rule in the code, base/VersionText.h,
# which also makes the text of a file's version. The cross compiler evaluates the rule for
# this version into an object file, and the text is read out of it, so that the scripts'
# product.sh and the installer have it when the build is configured.
set(product_version_object ${PRODUCT_VERSION_DIR}/ProductVersionText.a)
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)
try_compile(product_version_text_compiled ${PRODUCT_VERSION_DIR}/text
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/ProductVersionText.cpp
  COMPILE_DEFINITIONS "-DPRODUCT_VERSION_PARTS=${PRODUCT_VERSION_COMMAS}"
  CMAKE_FLAGS "-DINCLUDE_DIRECTORIES=${framework_dir}"
  CXX_STANDARD 17
  CXX_STANDARD_REQUIRED ON
  OUTPUT_VARIABLE product_version_text_log
  COPY_FILE ${product_version_object})
unset(CMAKE_TRY_COMPILE_TARGET_TYPE)
if(NOT product_version_text_compiled)
  message(FATAL_ERROR "The product version's text did not compile:\n${product_version_text_log}")
endif()
file(STRINGS ${product_version_object} product_version_text REGEX "^PRODUCT_VERSION_TEXT:[0-9.]+$")
list(LENGTH product_version_text found)
if(NOT found EQUAL 1)
  message(FATAL_ERROR "${product_version_object} holds ${found} version texts instead of one")
endif()
string(REPLACE "PRODUCT_VERSION_TEXT:" "" PRODUCT_VERSION_TEXT ${product_version_text})
# A change to the rule configures the build again.
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
             ${framework_dir}/base/VersionText.h ${CMAKE_CURRENT_LIST_DIR}/ProductVersionText.cpp)

configure_file(${CMAKE_CURRENT_LIST_DIR}/ProductVersion.h.in ${PRODUCT_VERSION_DIR}/ProductVersion.h @ONLY)
add_library(product_version INTERFACE)
add_library(Vantrel::product_version ALIAS product_version)
target_include_directories(product_version INTERFACE ${PRODUCT_VERSION_DIR})

# add_module_resources(<target> <resource script> <manifest template> [DEPENDS <file>...]):
# the target's resource script, with its manifest generated from the template (the name
# without .in, beside the target in the build tree, where the resource compiler finds it)
# and the version header. DEPENDS names the other files the script takes in.
function(add_module_resources target script manifestTemplate)
  cmake_parse_arguments(PARSE_ARGV 3 ARG "" "" "DEPENDS")
  get_filename_component(manifest ${manifestTemplate} NAME)
  string(REGEX REPLACE "\\.in$" "" manifest ${manifest})
  configure_file(${manifestTemplate} ${CMAKE_CURRENT_BINARY_DIR}/${manifest} @ONLY)
  target_sources(${target} PRIVATE ${script})
  set_source_files_properties(${script} PROPERTIES
    OBJECT_DEPENDS "${CMAKE_CURRENT_BINARY_DIR}/${manifest};${ARG_DEPENDS}")
  target_include_directories(${target} PRIVATE ${CMAKE_CURRENT_BINARY_DIR})
  target_link_libraries(${target} PRIVATE Vantrel::product_version)
endfunction()
