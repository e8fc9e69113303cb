# Access check on page calls. The grant table is expanded at build time from
# config/permissions.json; the generator fails the build when the vocabulary
# does not add up.
set(ACL_TABLE_HEADER ${GENERATED_DIR}/acl_table.h)
add_custom_command(
  OUTPUT ${ACL_TABLE_HEADER}
  COMMAND ${NODE} ${CMAKE_SOURCE_DIR}/tools/gen_permissions.mjs
          ${CMAKE_SOURCE_DIR}/config/permissions.json ${ACL_TABLE_HEADER}
  DEPENDS ${CMAKE_SOURCE_DIR}/tools/gen_permissions.mjs ${CMAKE_SOURCE_DIR}/config/permissions.json
  COMMENT "Generating the plug-in grant table"
  VERBATIM)
# tarvenix_core is defined in another directory, which cannot see this
# directory's custom command: order it through a target instead.
add_custom_target(tarvenix_acl_table DEPENDS ${ACL_TABLE_HEADER})
add_dependencies(tarvenix_core tarvenix_acl_table)

target_sources(tarvenix_core PRIVATE ${CMAKE_SOURCE_DIR}/src/shell/acl.cpp)
tarvenix_test(acl_test ${CMAKE_SOURCE_DIR}/src/shell/acl_test.cpp)
set_target_properties(acl_test PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
