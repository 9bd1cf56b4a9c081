# One static library per folder of src/, named tl_<folder>: every .cpp file of the folder but
# main.cpp. USES names the libraries it may call (folders below it, and outside libraries its
# headers expose); PRIVATE the outside libraries only its sources use.
function(tl_add_layer folder)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "USES;PRIVATE")
  file(GLOB sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/src/${folder}/*.cpp)
  list(FILTER sources EXCLUDE REGEX "/main\\.cpp$")
  add_library(tl_${folder} STATIC ${sources})
  target_include_directories(tl_${folder} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(tl_${folder} PUBLIC ${arg_USES} PRIVATE ${arg_PRIVATE})
endfunction()
