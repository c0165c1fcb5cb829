# The application root (app/): start-up, platform services, state objects and services, with no
# screen. It is a shared library with the QML module "Kestrow.App" for its singletons; the
# screens (mobile/) are another library above it, and app/ sees none of their headers.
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
file(GLOB APP_SOURCES CONFIGURE_DEPENDS ${APP_SOURCE_GLOBS})

qt_add_library(kestrow_app SHARED)
# A shared library registers its QML types when it is loaded, so no separate plug-in is needed.
qt_add_qml_module(kestrow_app
    URI Kestrow.App
    VERSION 1.0
    RESOURCE_PREFIX /qt/qml
    NO_PLUGIN
    OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/qml/Kestrow/App
    SOURCES ${APP_SOURCES})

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
    target_sources(kestrow_app PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/qrc_kestrow_bundle.cpp)
endif()
qt_add_resources(kestrow_app kestrow_style PREFIX / BASE ${KESTROW_ROOT}/app
                 FILES ${KESTROW_ROOT}/app/qtquickcontrols2.conf)

# Headers are named with their area ("store/undo.h"). Only the generated QML type registrations
# include each type's header by its bare name, so only that file sees the area folders.
target_include_directories(kestrow_app PUBLIC ${KESTROW_ROOT}/app)
list(TRANSFORM APP_AREAS PREPEND ${KESTROW_ROOT}/app/ OUTPUT_VARIABLE app_area_dirs)
set_source_files_properties(${CMAKE_CURRENT_BINARY_DIR}/kestrow_app_qmltyperegistrations.cpp
    PROPERTIES INCLUDE_DIRECTORIES "${app_area_dirs}")
target_link_libraries(kestrow_app
    PUBLIC Qt6::Core Qt6::Gui Qt6::Network Qt6::Qml Qt6::Quick kestrow_engine kestrow_tables
    PRIVATE Qt6::QuickControls2)
install(TARGETS kestrow_app LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR})
