# Makes the target product_version: the header ProductVersion.h with the project's version
# in the forms the resources, the manifests and the code need. Manifests are generated
# with configure_file and the variables set here.

set(PRODUCT_VERSION_DOTTED ${PROJECT_VERSION})
string(REPLACE "." "," PRODUCT_VERSION_COMMAS ${PROJECT_VERSION})

set(PRODUCT_VERSION_DIR ${CMAKE_BINARY_DIR}/product-version)
configure_file(${CMAKE_CURRENT_LIST_DIR}/ProductVersion.h.in ${PRODUCT_VERSION_DIR}/ProductVersion.h @ONLY)
add_library(product_version INTERFACE)
target_include_directories(product_version INTERFACE ${PRODUCT_VERSION_DIR})
