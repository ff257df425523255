# Fails the build of a module whose relative relocations are packed (DT_RELR) but which does not name
# the glibc version that reads them: glibc would refuse to open it at the start.
#   cmake -DREADELF=<readelf> -DMODULO=<file.so> -P verificar_relr.cmake
execute_process(COMMAND "${READELF}" -d -V "${MODULO}" OUTPUT_VARIABLE saida RESULT_VARIABLE r)
if(NOT r EQUAL 0)
  message(FATAL_ERROR "readelf falhou em ${MODULO}")
endif()
if(saida MATCHES "\\(RELR\\)" AND NOT saida MATCHES "Name: GLIBC_ABI_DT_RELR")
  message(FATAL_ERROR "${MODULO} tem DT_RELR mas não exige GLIBC_ABI_DT_RELR: a glibc recusaria abri-lo")
endif()
