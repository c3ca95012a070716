# `cmake --install build --prefix P` lays out a copy that runs from any folder and needs neither the
# build nor the source tree:
#
#     P/bin/tamsio-device
#     P/lib/tamsio/              the app, the tweak, the settings pane and every shared library and
#                                module of ours they load
#     P/share/tamsio/Resources/  what init copies onto a device
#
# Device/BuildPaths.cpp knows this layout. The libraries to install are collected from the targets
# as configured (whatever is SHARED or MODULE then), never listed by hand; the same collection makes
# the target device-package, everything tamsio-device needs to lay out and run a device, which
# scripts/run builds instead of the whole tree.

set(TAMSIO_INSTALL_LIB_DIR lib/tamsio)
set(TAMSIO_INSTALL_DATA_DIR share/tamsio)

# Shared libraries and modules defined in a folder and its subfolders.
function(tamsio_collect_shared_targets folder result)
    set(found "")
    get_property(targets DIRECTORY ${folder} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(target IN LISTS targets)
        get_target_property(type ${target} TYPE)
        if(type STREQUAL "SHARED_LIBRARY" OR type STREQUAL "MODULE_LIBRARY")
            list(APPEND found ${target})
        endif()
    endforeach()
    get_property(subfolders DIRECTORY ${folder} PROPERTY SUBDIRECTORIES)
    foreach(subfolder IN LISTS subfolders)
        tamsio_collect_shared_targets(${subfolder} inner)
        list(APPEND found ${inner})
    endforeach()
    set(${result} ${found} PARENT_SCOPE)
endfunction()

# The folders of the product; tests/, bench/, fuzz/ and tools/ hold nothing that is installed.
set(packageLibraries "")
foreach(folder Simulator Platform Contract App Tweak SettingsPane Device)
    tamsio_collect_shared_targets(${CMAKE_SOURCE_DIR}/${folder} found)
    list(APPEND packageLibraries ${found})
endforeach()

# Run paths relative to the installed file, so the prefix can move: the tool looks in ../lib/tamsio,
# everything in lib/tamsio beside itself. The build keeps its own absolute run path (CMAKE_BUILD_RPATH).
set_target_properties(tamsio-device PROPERTIES INSTALL_RPATH "$ORIGIN/../${TAMSIO_INSTALL_LIB_DIR}")
set_target_properties(Tamsio_Ruzuz ${packageLibraries} PROPERTIES INSTALL_RPATH "$ORIGIN")

install(TARGETS tamsio-device RUNTIME DESTINATION bin)
install(TARGETS Tamsio_Ruzuz RUNTIME DESTINATION ${TAMSIO_INSTALL_LIB_DIR})
install(TARGETS ${packageLibraries} LIBRARY DESTINATION ${TAMSIO_INSTALL_LIB_DIR})
install(DIRECTORY ${TAMSIO_RESOURCES_DIR} DESTINATION ${TAMSIO_INSTALL_DATA_DIR} USE_SOURCE_PERMISSIONS)

add_custom_target(device-package)
add_dependencies(device-package tamsio-device Tamsio_Ruzuz ${packageLibraries})
