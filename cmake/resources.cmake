# vx_resource_bundle(NAME <name> SCRIPT <file.rc> [DEPENDS <targets or files>...]
#                    [SEARCH_DIRS <dirs>...] [OUTPUT_DIR <dir>])
# Compiles a resource script into <OUTPUT_DIR or VX_MODULE_DIR>/<name>.vxres at build time, where
# LoadLibrary("<name>") finds it. #include files and the files resources name (images, fax
# scripts) are looked up beside the script that names them, then in SEARCH_DIRS, then in the
# source root. Files the script reads are tracked, so editing one recompiles the bundle; list
# generated files (or the targets making them) in DEPENDS so they exist first.
function(vx_resource_bundle)
  cmake_parse_arguments(A "" "NAME;SCRIPT;OUTPUT_DIR" "DEPENDS;SEARCH_DIRS" ${ARGN})
  if(NOT A_NAME OR NOT A_SCRIPT)
    message(FATAL_ERROR "vx_resource_bundle needs NAME and SCRIPT")
  endif()
  get_filename_component(script ${A_SCRIPT} ABSOLUTE)
  if(NOT A_OUTPUT_DIR)
    set(A_OUTPUT_DIR ${VX_MODULE_DIR})
  endif()
  set(out ${A_OUTPUT_DIR}/${A_NAME}.vxres)
  set(depfile ${CMAKE_CURRENT_BINARY_DIR}/${A_NAME}.vxres.d)
  set(search)
  foreach(dir IN LISTS A_SEARCH_DIRS)
    list(APPEND search -I ${dir})
  endforeach()
  list(APPEND search -I ${CMAKE_SOURCE_DIR})
  add_custom_command(OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${A_OUTPUT_DIR}
    COMMAND vxrc ${search} --depfile ${depfile} -o ${out} ${script}
    DEPENDS vxrc ${script} ${A_DEPENDS}
    DEPFILE ${depfile}
    COMMENT "Compiling resource bundle ${A_NAME}"
    VERBATIM)
  add_custom_target(${A_NAME}_bundle ALL DEPENDS ${out})
endfunction()
