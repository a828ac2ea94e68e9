# Makes the target product_version: the header ProductVersion.h with the project's version
# in the forms the resources, the manifests and the code need. Manifests are generated
# with configure_file and the variables set here.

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
target_include_directories(product_version INTERFACE ${PRODUCT_VERSION_DIR})
