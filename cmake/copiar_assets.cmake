# Copies the asset folders beside the program; file(COPY) skips files already up to date.
# A folder that is not there yet (setup could not fetch it) is left out, not an error.
foreach(pasta IN ITEMS schemas certs)
  if(IS_DIRECTORY "${ORIGEM}/${pasta}")
    file(COPY "${ORIGEM}/${pasta}" DESTINATION "${DESTINO}")
  endif()
endforeach()
