# Checks that no folder of the product includes a header of a higher one:
#     cmake -DSOURCE_DIR=<repository> -P tests/layers.cmake
# Each folder may include its own headers and those of the folders listed
# for it; rose/ on its own is the seam and the handles, which know nothing of
# the stand-in or of COM. Exits with an error naming every offending include.
cmake_minimum_required(VERSION 3.25)
set(allowed_basics "basics")
set(allowed_interlis "basics;interlis")
set(allowed_layout "basics;layout")
set(allowed_rose "basics;rose")
set(allowed_rose/standin "basics;layout;rose;rose/standin")
set(allowed_rose/modelfile "basics;rose;rose/standin;rose/modelfile;rose/modelfile/json;rose/modelfile/petal")
set(allowed_rose/modelfile/json "basics;rose;rose/standin;rose/modelfile/json")
set(allowed_rose/modelfile/petal "basics;rose;rose/standin;rose/modelfile/petal")
set(allowed_rose/com "basics;rose;rose/com")
set(allowed_generate "basics;interlis;rose;generate")
set(allowed_import "basics;interlis;rose;import")
set(allowed_diagram "basics;layout;rose;diagram")
set(allowed_doc "basics;layout;rose;diagram;doc")
set(allowed_app/cli "basics;layout;interlis;rose;rose/standin;rose/modelfile;generate;import;diagram;doc;app/cli")
set(allowed_app/com "basics;interlis;rose;rose/com;generate;import;app/com")

set(offences "")
foreach(folder basics layout interlis rose rose/standin rose/modelfile rose/modelfile/json rose/modelfile/petal rose/com generate import diagram doc app/cli app/com)
  file(GLOB sources "${SOURCE_DIR}/${folder}/*.h" "${SOURCE_DIR}/${folder}/*.cpp"
                    "${SOURCE_DIR}/${folder}/*.y" "${SOURCE_DIR}/${folder}/*.l")
  foreach(source IN LISTS sources)
    file(STRINGS "${source}" includes REGEX "^[ \t]*#[ \t]*include[ \t]+\"[^\"]+\"")
    foreach(line IN LISTS includes)
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]+\"([^\"]+)\".*" "\\1" header "${line}")
      if(NOT header MATCHES "/")
        continue()   # a header beside the source, or a generated one
      endif()
      get_filename_component(headerFolder "${header}" DIRECTORY)
      if(NOT headerFolder IN_LIST allowed_${folder})
        file(RELATIVE_PATH shown "${SOURCE_DIR}" "${source}")
        string(APPEND offences "  ${shown} includes ${header}\n")
      endif()
    endforeach()
  endforeach()
endforeach()
if(offences)
  message(FATAL_ERROR "includes against the layers:\n${offences}")
endif()
