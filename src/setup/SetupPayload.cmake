# mc_add_setup_payload(<target> NAME <resource name> ITEMS <mark|name|source>... DEPENDS <files or targets>...)
#
# Builds an object library holding a Qt resource under the prefix /payload: item n (counting from 1)
# as A<n>, a byte-for-byte copy of its source file, and `manifest`, one line per item:
# "A<n><TAB><mark><TAB><file name>". Marks: exec (written with mode 0755), data (0644), keep (0644,
# and an existing file of that name is left as it is). Sources may be generator expressions such as
# $<TARGET_FILE:Mottlecast>. The .qrc is written when the build runs, so it is compiled here with
# rcc directly: qt_add_resources would read a generated .qrc only when CMake configures.
function(mc_add_setup_payload target)
  cmake_parse_arguments(ARG "" "NAME" "ITEMS;DEPENDS" ${ARGN})
  set(dir ${CMAKE_CURRENT_BINARY_DIR}/${ARG_NAME})
  set(script ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/make_payload.cmake)
  string(JOIN "\n" content ${ARG_ITEMS})
  file(GENERATE OUTPUT ${dir}/items.txt CONTENT "${content}\n")
  list(LENGTH ARG_ITEMS count)
  set(copies)
  foreach(n RANGE 1 ${count})
    list(APPEND copies ${dir}/A${n})
  endforeach()
  add_custom_command(
    OUTPUT ${dir}/payload.qrc ${dir}/manifest ${copies}
    COMMAND ${CMAKE_COMMAND} -DITEMS_FILE=${dir}/items.txt -DOUT_DIR=${dir} -P ${script}
    DEPENDS ${dir}/items.txt ${script} ${ARG_DEPENDS}
    COMMENT "Collecting the setup payload ${ARG_NAME}"
    VERBATIM)
  add_custom_command(
    OUTPUT ${dir}/${ARG_NAME}.cpp
    COMMAND Qt6::rcc --name ${ARG_NAME} --output ${dir}/${ARG_NAME}.cpp ${dir}/payload.qrc
    DEPENDS ${dir}/payload.qrc ${dir}/manifest ${copies}
    COMMENT "Compiling the setup payload ${ARG_NAME}"
    VERBATIM)
  # An object library, so the resource registers itself in every program that links it.
  add_library(${target} OBJECT ${dir}/${ARG_NAME}.cpp)
  target_link_libraries(${target} PUBLIC Qt6::Core)
endfunction()
