# The names the product is known by outside its files, written here only: the add-on's
# class identifier and the registry keys of the product and of the plug-in's options.
# Makes the target product_identifiers (the header ProductIdentifiers.h for the code) and
# product.sh in the build tree, the same values and the version text for the tools'
# scripts; the installer's source (installer/) takes its names from here too. Include
# after cmake/ProductVersion.cmake.

set(PRODUCT_ADDON_CLASS_ID F1F69322-008F-4895-B2BF-AD194219825A)
# Below HKEY_LOCAL_MACHINE (32-bit view): the machine's installation and its version.
set(PRODUCT_REGISTRY_KEY_PATH "Software\\Corvane Limited\\Vantrel")
# Below HKEY_CURRENT_USER: the options the modules read, and the user's registered version.
set(PRODUCT_OPTION_KEY_PATH "${PRODUCT_REGISTRY_KEY_PATH}\\IE_Plugin")
# The installer's: the product's name and maker as the installed programs list them, and the
# code that ties every version of the package together, so that a later one replaces an
# earlier one (never change it).
set(PRODUCT_NAME "Vantrel Professional")
set(PRODUCT_MANUFACTURER "Corvane Limited")
set(PRODUCT_UPGRADE_CODE 6D0F4C2A-3B1E-4F8A-9C57-2E8B1D4A7F30)
# The product's pages that the installed programs' entry links to: help, and about it.
set(PRODUCT_HELP_LINK "https://www.vantrel.com/support/")
set(PRODUCT_ABOUT_LINK "https://www.vantrel.com/")
# Below HKEY_LOCAL_MACHINE (64-bit view): the value that starts the registration helper at
# every logon.
set(PRODUCT_RUN_KEY_PATH "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run")
set(PRODUCT_RUN_VALUE_NAME "Vantrel registration")

# The class identifier as a GUID initialiser: {0xF1F69322, 0x008F, 0x4895, {0xB2, ...}}.
string(REPEAT "[0-9A-F]" 4 hex4)
string(REPEAT "[0-9A-F]" 8 hex8)
string(REPEAT "[0-9A-F]" 12 hex12)
if(NOT PRODUCT_ADDON_CLASS_ID MATCHES "^${hex8}-${hex4}-${hex4}-${hex4}-${hex12}$")
  message(FATAL_ERROR "The add-on's class identifier is not of the form XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX "
                      "in upper-case hexadecimal: ${PRODUCT_ADDON_CLASS_ID}")
endif()
string(SUBSTRING ${PRODUCT_ADDON_CLASS_ID} 0 8 data1)
string(SUBSTRING ${PRODUCT_ADDON_CLASS_ID} 9 4 data2)
string(SUBSTRING ${PRODUCT_ADDON_CLASS_ID} 14 4 data3)
string(REPLACE "-" "" data4 ${PRODUCT_ADDON_CLASS_ID})
string(SUBSTRING ${data4} 16 16 data4)
string(REGEX REPLACE "(..)" "0x\\1, " data4 ${data4})
string(REGEX REPLACE ", $" "" data4 "${data4}")
set(PRODUCT_ADDON_CLASS_ID_INITIALISER "{0x${data1}, 0x${data2}, 0x${data3}, {${data4}}}")

# The key paths as the contents of C++ string literals.
string(REPLACE "\\" "\\\\" PRODUCT_REGISTRY_KEY_PATH_LITERAL "${PRODUCT_REGISTRY_KEY_PATH}")
string(REPLACE "\\" "\\\\" PRODUCT_OPTION_KEY_PATH_LITERAL "${PRODUCT_OPTION_KEY_PATH}")

set(PRODUCT_IDENTIFIERS_DIR ${CMAKE_BINARY_DIR}/product-identifiers)
configure_file(${CMAKE_CURRENT_LIST_DIR}/ProductIdentifiers.h.in ${PRODUCT_IDENTIFIERS_DIR}/ProductIdentifiers.h @ONLY)
add_library(product_identifiers INTERFACE)
add_library(Vantrel::product_identifiers ALIAS product_identifiers)
target_include_directories(product_identifiers INTERFACE ${PRODUCT_IDENTIFIERS_DIR})

configure_file(${CMAKE_CURRENT_LIST_DIR}/product.sh.in ${CMAKE_BINARY_DIR}/product.sh @ONLY)
