# The application library: the application root (app/) and the screens (mobile/) in one shared
# library with one QML module, "Kestrow". The host executable links it and runs kestrow::main.
find_package(Qt6 6.4 REQUIRED COMPONENTS Core Gui Network Qml Quick QuickControls2)
qt_standard_project_setup()
include(GNUInstallDirs)

set(KESTROW_ROOT ${PROJECT_SOURCE_DIR})

# The application root's service areas; the data tables (tables/) are a library of their own.
set(APP_AREAS startup theme platform reports navigation state models ai store run cloud)
set(APP_SOURCE_GLOBS)
foreach(area ${APP_AREAS})
    list(APPEND APP_SOURCE_GLOBS ${KESTROW_ROOT}/app/${area}/*.cpp ${KESTROW_ROOT}/app/${area}/*.h)
endforeach()
file(GLOB APP_SOURCES CONFIGURE_DEPENDS ${APP_SOURCE_GLOBS}
    ${KESTROW_ROOT}/mobile/*.cpp ${KESTROW_ROOT}/mobile/*.h)

# The screens, one folder each under mobile/: QML, icons under icons/, and the C++ view models
# behind them. A folder is listed here when its screen arrives.
set(KESTROW_SCREEN_FOLDERS shell common studio editors results library create settings ask_ai)
set(APP_QML)
set(APP_ICONS)
set(qml_names)
foreach(folder ${KESTROW_SCREEN_FOLDERS})
    set(dir ${KESTROW_ROOT}/mobile/${folder})
    file(GLOB sources CONFIGURE_DEPENDS ${dir}/*.cpp ${dir}/*.h)
    file(GLOB qml CONFIGURE_DEPENDS ${dir}/*.qml)
    file(GLOB icons CONFIGURE_DEPENDS ${dir}/icons/*.svg)
    list(APPEND APP_SOURCES ${sources})
    # Inside the module each file keeps its folder: Kestrow/<folder>/<name>.
    foreach(file ${qml} ${icons})
        file(RELATIVE_PATH alias ${KESTROW_ROOT}/mobile ${file})
        set_source_files_properties(${file} PROPERTIES QT_RESOURCE_ALIAS ${alias})
    endforeach()
    # Every QML file is a type of the one module, so a name may be used once.
    foreach(file ${qml})
        get_filename_component(name ${file} NAME_WE)
        if(name IN_LIST qml_names)
            message(FATAL_ERROR "QML type ${name} is defined twice under mobile/")
        endif()
        list(APPEND qml_names ${name})
    endforeach()
    list(APPEND APP_QML ${qml})
    list(APPEND APP_ICONS ${icons})
    if(sources)
        list(APPEND APP_SCREEN_INCLUDES ${dir})
    endif()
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
# Sample file names hold characters such as "&" that Qt's generated resource list does not
# escape, so the list is written here with XML escapes.
function(kestrow_xml_escape out text)
    string(REPLACE "&" "&amp;" text "${text}")
    string(REPLACE "<" "&lt;" text "${text}")
    string(REPLACE ">" "&gt;" text "${text}")
    string(REPLACE "\"" "&quot;" text "${text}")
    set(${out} "${text}" PARENT_SCOPE)
endfunction()
if(BUNDLE_FILES)
    set(BUNDLE_QRC_TEXT "<RCC>\n  <qresource prefix=\"/bundle\">\n")
    foreach(file ${BUNDLE_FILES})
        file(RELATIVE_PATH alias ${KESTROW_ROOT}/resources ${file})
        kestrow_xml_escape(alias "${alias}")
        kestrow_xml_escape(path "${file}")
        string(APPEND BUNDLE_QRC_TEXT "    <file alias=\"${alias}\">${path}</file>\n")
    endforeach()
    string(APPEND BUNDLE_QRC_TEXT "  </qresource>\n</RCC>\n")
    file(CONFIGURE OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/kestrow_bundle.qrc CONTENT "${BUNDLE_QRC_TEXT}")
    # rcc is run directly: the resource helpers scan the list for dependencies and do not
    # read escaped names back.
    add_custom_command(
        OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/qrc_kestrow_bundle.cpp
        COMMAND Qt6::rcc --name kestrow_bundle --output ${CMAKE_CURRENT_BINARY_DIR}/qrc_kestrow_bundle.cpp
                ${CMAKE_CURRENT_BINARY_DIR}/kestrow_bundle.qrc
        DEPENDS ${CMAKE_CURRENT_BINARY_DIR}/kestrow_bundle.qrc ${BUNDLE_FILES}
        VERBATIM)
    target_sources(App PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/qrc_kestrow_bundle.cpp)
endif()
qt_add_resources(App kestrow_style PREFIX / BASE ${KESTROW_ROOT}/app
                 FILES ${KESTROW_ROOT}/app/qtquickcontrols2.conf)

target_include_directories(App PUBLIC ${KESTROW_ROOT}/app ${KESTROW_ROOT}/mobile
                           ${APP_SCREEN_INCLUDES})
# The generated QML type registrations include each type's header by its bare name.
foreach(area ${APP_AREAS})
    target_include_directories(App PRIVATE ${KESTROW_ROOT}/app/${area})
endforeach()
target_link_libraries(App
    PUBLIC Qt6::Core Qt6::Gui Qt6::Network Qt6::Qml Qt6::Quick kestrow_engine
    PRIVATE Qt6::QuickControls2)
if(TARGET kestrow_tables)
    target_link_libraries(App PUBLIC kestrow_tables)
endif()
set_target_properties(App PROPERTIES OUTPUT_NAME kestrow_app)
install(TARGETS App LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR})
