# ONNX Runtime, which the media library loads at run time (dlopen) and never links, and ONNX's messages.
# tools/fetch_onnxruntime.sh (run by scripts/setup.sh) puts the runtime's C API headers and its library in
# CORVELIN_ONNXRUNTIME_DIR; the build compiles media_onnx against the headers and copies the library to lib/corvelin/
# of the build tree, where the executables one folder down (bench/, fuzz/) find it as
# "../lib/corvelin/libonnxruntime.so", as an installed program does from bin/. Nothing is fetched here.
set(CORVELIN_ONNXRUNTIME_DIR ${PROJECT_SOURCE_DIR}/third_party/onnxruntime CACHE PATH
    "ONNX Runtime's headers (include/) and library (lib/), as tools/fetch_onnxruntime.sh leaves them")
set(onnxruntime_library ${CORVELIN_ONNXRUNTIME_DIR}/lib/libonnxruntime.so)
if(NOT EXISTS ${CORVELIN_ONNXRUNTIME_DIR}/include/onnxruntime_c_api.h OR NOT EXISTS ${onnxruntime_library})
  message(FATAL_ERROR "ONNX Runtime is not in ${CORVELIN_ONNXRUNTIME_DIR}: run tools/fetch_onnxruntime.sh "
                      "(scripts/setup.sh runs it), or set CORVELIN_ONNXRUNTIME_DIR to a folder it filled.")
endif()
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CORVELIN_ONNXRUNTIME_DIR}/.package)

add_library(corvelin_onnxruntime_headers INTERFACE)
target_include_directories(corvelin_onnxruntime_headers SYSTEM INTERFACE ${CORVELIN_ONNXRUNTIME_DIR}/include)

set(CORVELIN_ONNXRUNTIME_BUILD_LIBRARY ${PROJECT_BINARY_DIR}/lib/corvelin/libonnxruntime.so)
add_custom_command(OUTPUT ${CORVELIN_ONNXRUNTIME_BUILD_LIBRARY}
  COMMAND ${CMAKE_COMMAND} -E copy_if_different ${onnxruntime_library} ${CORVELIN_ONNXRUNTIME_BUILD_LIBRARY}
  DEPENDS ${onnxruntime_library}
  COMMENT "ONNX Runtime into lib/corvelin")
add_custom_target(corvelin_onnxruntime_library DEPENDS ${CORVELIN_ONNXRUNTIME_BUILD_LIBRARY})

# ONNX's messages: the classes Debian's libonnx generated, over Debian's libprotobuf (the runtime keeps a private
# copy of both, which its RTLD_LOCAL loading keeps apart from these).
find_package(Protobuf REQUIRED)
find_package(ONNX REQUIRED)

# Only media_onnx's own sources see the runtime's headers and ONNX's generated ones; its users get the loader and
# the message layer's functions, and link what those need. Users of the messages link onnx_proto themselves.
target_link_libraries(corvelin_media_onnx PRIVATE corvelin_onnxruntime_headers onnx_proto ${CMAKE_DL_LIBS})
add_dependencies(corvelin_media_onnx corvelin_onnxruntime_library)
if(TARGET corvelin_media_onnx_testing)
  target_link_libraries(corvelin_media_onnx_testing PUBLIC onnx_proto)
endif()
if(TARGET corvelin_media_onnx_tests)
  target_link_libraries(corvelin_media_onnx_tests PRIVATE corvelin_onnxruntime_headers)
  # ONNX's own node tests (Debian's libonnx-testdata): models with their inputs and expected outputs.
  find_path(CORVELIN_ONNX_NODE_TESTS test_add/model.onnx PATHS /usr/share/libonnx-testdata/data/node NO_DEFAULT_PATH)
  if(CORVELIN_ONNX_NODE_TESTS)
    target_compile_definitions(corvelin_media_onnx_tests PRIVATE CORVELIN_ONNX_NODE_TESTS="${CORVELIN_ONNX_NODE_TESTS}")
  endif()
endif()
