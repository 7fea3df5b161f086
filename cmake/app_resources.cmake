# The texts corvelin-app ships (src/app/shell/Resources: the welcome script, the changelog, the third-party
# notices). They are compiled into the application's models as the built-in copies, and copied where the
# program looks for its resources (its own folder in the build tree, "share/corvelin" beside "bin" in an
# install), so that a copy edited there is the one read.
set(app_resources_dir ${PROJECT_SOURCE_DIR}/src/app/shell/Resources)
corvelin_embed_files(corvelin_app_model ${app_resources_dir} app/shell/model/built_in_texts.h built_in_text_table)
file(GLOB app_resources CONFIGURE_DEPENDS ${app_resources_dir}/*)
set(app_resource_copies "")
foreach(resource ${app_resources})
  get_filename_component(name ${resource} NAME)
  add_custom_command(OUTPUT ${PROJECT_BINARY_DIR}/${name}
    COMMAND ${CMAKE_COMMAND} -E copy ${resource} ${PROJECT_BINARY_DIR}/${name}
    DEPENDS ${resource} VERBATIM)
  list(APPEND app_resource_copies ${PROJECT_BINARY_DIR}/${name})
endforeach()
add_custom_target(corvelin_app_resources ALL DEPENDS ${app_resource_copies})
install(FILES ${app_resources} DESTINATION share/corvelin)
