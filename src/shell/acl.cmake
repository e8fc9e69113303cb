# Access check on page calls. The grant table is expanded at build time from
# config/permissions.json; the generator fails the build when the vocabulary
# does not add up.
set(ACL_TABLE_HEADER ${GENERATED_DIR}/shell/acl_table.h)
add_custom_command(
  OUTPUT ${ACL_TABLE_HEADER}
  COMMAND ${NODE} ${CMAKE_SOURCE_DIR}/tools/gen_permissions.mjs
          ${CMAKE_SOURCE_DIR}/config/permissions.json ${ACL_TABLE_HEADER}
  DEPENDS ${CMAKE_SOURCE_DIR}/tools/gen_permissions.mjs ${CMAKE_SOURCE_DIR}/config/permissions.json
  COMMENT "Generating the plug-in grant table"
  VERBATIM)
target_sources(tarvenix_shell PRIVATE ${ACL_TABLE_HEADER} ${CMAKE_CURRENT_SOURCE_DIR}/acl.cpp)

tarvenix_test(acl_test tarvenix_shell ${CMAKE_CURRENT_SOURCE_DIR}/acl_test.cpp)
set_target_properties(acl_test PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
