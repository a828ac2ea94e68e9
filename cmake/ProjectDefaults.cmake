# The settings of every target of ours, in the target Vantrel::defaults, which each of them
# links (vantrel_link_defaults, at the end of the top-level CMakeLists.txt), instead of
# flags for the whole build: code of others built here (GoogleTest) keeps its own.
add_library(vantrel_defaults INTERFACE)
add_library(Vantrel::defaults ALIAS vantrel_defaults)
target_compile_features(vantrel_defaults INTERFACE cxx_std_17)
# Wide Win32 API, Windows 10 declarations (the resource scripts' too), warnings as errors.
target_compile_definitions(vantrel_defaults INTERFACE UNICODE _UNICODE WIN32_LEAN_AND_MEAN NOMINMAX
                                                      _WIN32_WINNT=0x0A00 WINVER=0x0A00)
target_compile_options(vantrel_defaults INTERFACE "$<$<COMPILE_LANGUAGE:C,CXX>:-Wall;-Wextra;-Werror>")
# No mingw runtime DLL may be needed at run time.
target_link_options(vantrel_defaults INTERFACE -static -static-libgcc -static-libstdc++)
# Sections lie in the file at page boundaries, as in memory, so that a loader can map them
# straight from the file; with the linker's 512-byte default Wine copies every byte of a
# module, its debug information too, at each load.
target_link_options(vantrel_defaults INTERFACE -Wl,--file-alignment,0x1000)

# Test code and the stand-ins build without debug information (it made their compiles half
# as long again) and at -O1, which took another 7% off them; their folders add these
# options (GoogleTest's too). The deliverables and the framework keep both.
set(VANTREL_TEST_CODE_COMPILE_OPTIONS -g0 -O1)

# vantrel_link_defaults(<folder>): every target that compiles or links code in the folder
# and those below it, within the source tree, links Vantrel::defaults.
function(vantrel_link_defaults folder)
  get_property(targets DIRECTORY ${folder} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(type MATCHES "^(EXECUTABLE|STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY)$")
      target_link_libraries(${target} PRIVATE Vantrel::defaults)
    endif()
  endforeach()
  get_property(folders DIRECTORY ${folder} PROPERTY SUBDIRECTORIES)
  foreach(subfolder IN LISTS folders)
    cmake_path(IS_PREFIX PROJECT_SOURCE_DIR "${subfolder}" NORMALIZE ours)
    if(ours)
      vantrel_link_defaults(${subfolder})
    endif()
  endforeach()
endfunction()
