# The application library: the application root (app/) and the screens (mobile/) in one shared
# library with one QML module, "Kestrow". The host executable links it and runs kestrow::main.
find_package(Qt6 6.4 REQUIRED COMPONENTS Core Gui Network Qml Quick QuickControls2)
qt_standard_project_setup()
include(GNUInstallDirs)

set(KESTROW_ROOT ${PROJECT_SOURCE_DIR})

file(GLOB APP_SOURCES CONFIGURE_DEPENDS
    ${KESTROW_ROOT}/app/*.cpp ${KESTROW_ROOT}/app/*.h
    ${KESTROW_ROOT}/mobile/*.cpp ${KESTROW_ROOT}/mobile/*.h)
file(GLOB APP_QML CONFIGURE_DEPENDS ${KESTROW_ROOT}/mobile/*.qml)
file(GLOB APP_ICONS CONFIGURE_DEPENDS ${KESTROW_ROOT}/mobile/icons/*.svg)
# Files outside this folder keep their own names inside the module.
foreach(file ${APP_QML})
    get_filename_component(name ${file} NAME)
    set_source_files_properties(${file} PROPERTIES QT_RESOURCE_ALIAS ${name})
endforeach()
foreach(file ${APP_ICONS})
    get_filename_component(name ${file} NAME)
    set_source_files_properties(${file} PROPERTIES QT_RESOURCE_ALIAS icons/${name})
endforeach()

qt_add_library(App SHARED)
# A shared library registers its QML types when it is loaded, so no separate plug-in is needed.
qt_add_qml_module(App
    URI Kestrow
    VERSION 1.0
    RESOURCE_PREFIX /qt/qml
    NO_PLUGIN
    OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/qml/Kestrow
    SOURCES ${APP_SOURCES}
    QML_FILES ${APP_QML}
    RESOURCES ${APP_ICONS})

# The files copied into the support folder at every start, under the keys they have below
# resources/. Whatever is there is taken; an empty folder gives an empty bundle.
file(GLOB BUNDLE_FILES CONFIGURE_DEPENDS
    ${KESTROW_ROOT}/resources/strat_files/*.json
    ${KESTROW_ROOT}/resources/lib/*
    ${KESTROW_ROOT}/resources/assets/*)
# The resource list is written here rather than by qt_add_resources, which puts file names into
# the XML unescaped: a sample named with "&" would break the build.
if(BUNDLE_FILES)
    set(bundle_entries "")
    foreach(file ${BUNDLE_FILES})
        file(RELATIVE_PATH key ${KESTROW_ROOT}/resources ${file})
        set(escaped_key ${key})
        set(escaped_file ${file})
        foreach(var escaped_key escaped_file)
            string(REPLACE "&" "&amp;" ${var} "${${var}}")
            string(REPLACE "<" "&lt;" ${var} "${${var}}")
            string(REPLACE ">" "&gt;" ${var} "${${var}}")
            string(REPLACE "\"" "&quot;" ${var} "${${var}}")
        endforeach()
        string(APPEND bundle_entries
               "    <file alias=\"${escaped_key}\">${escaped_file}</file>\n")
    endforeach()
    set(bundle_qrc ${CMAKE_CURRENT_BINARY_DIR}/kestrow_bundle.qrc)
    file(CONFIGURE OUTPUT ${bundle_qrc} CONTENT
         "<RCC>\n  <qresource prefix=\"/bundle\">\n${bundle_entries}  </qresource>\n</RCC>\n")
    set(bundle_source ${CMAKE_CURRENT_BINARY_DIR}/qrc_kestrow_bundle.cpp)
    add_custom_command(OUTPUT ${bundle_source}
        COMMAND Qt6::rcc --name kestrow_bundle --output ${bundle_source} ${bundle_qrc}
        DEPENDS ${bundle_qrc} ${BUNDLE_FILES}
        VERBATIM)
    target_sources(App PRIVATE ${bundle_source})
endif()
qt_add_resources(App kestrow_style PREFIX / BASE ${KESTROW_ROOT}/app
                 FILES ${KESTROW_ROOT}/app/qtquickcontrols2.conf)

target_include_directories(App PUBLIC ${KESTROW_ROOT}/app ${KESTROW_ROOT}/mobile)
target_link_libraries(App
    PUBLIC Qt6::Core Qt6::Gui Qt6::Network Qt6::Qml Qt6::Quick kestrow_engine
    PRIVATE Qt6::QuickControls2)
if(TARGET kestrow_tables)
    target_link_libraries(App PUBLIC kestrow_tables)
endif()
set_target_properties(App PROPERTIES OUTPUT_NAME kestrow_app)
install(TARGETS App LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR})
