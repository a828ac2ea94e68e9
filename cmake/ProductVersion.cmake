# Makes the target product_version: the header ProductVersion.h with the project's version
# in the forms the resources, the manifests and the code need; add_module_resources gives
# a module its resource script with its manifest generated from the variables set here.

set(PRODUCT_VERSION_DOTTED ${PROJECT_VERSION})
string(REPLACE "." "," PRODUCT_VERSION_COMMAS ${PROJECT_VERSION})

# The short text: major.minor, then the build unless build and revision are both 0, then
# the revision unless it is 0 (11.0.25.0 reads 11.0.25).
set(PRODUCT_VERSION_TEXT ${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR})
if(NOT (PROJECT_VERSION_PATCH EQUAL 0 AND PROJECT_VERSION_TWEAK EQUAL 0))
  string(APPEND PRODUCT_VERSION_TEXT .${PROJECT_VERSION_PATCH})
endif()
if(NOT PROJECT_VERSION_TWEAK EQUAL 0)
  string(APPEND PRODUCT_VERSION_TEXT .${PROJECT_VERSION_TWEAK})
endif()

set(PRODUCT_VERSION_DIR ${CMAKE_BINARY_DIR}/product-version)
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
