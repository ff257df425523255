# Copies the asset folders beside the program; file(COPY) skips files already up to date.
# A folder that is not there is left out, not an error.
foreach(pasta IN ITEMS schemas certs fonts fiscal)
  if(IS_DIRECTORY "${ORIGEM}/${pasta}")
    # the official source files of the fiscal tables stay in the repository; the program reads the generated tables
    file(COPY "${ORIGEM}/${pasta}" DESTINATION "${DESTINO}" PATTERN "fontes" EXCLUDE)
  endif()
endforeach()
# The DANFE's typefaces (they have "º" and "—"; the NFC-e PDF is monospaced): DejaVu Sans and Sans Mono
# from fonts-dejavu-core, which setup installs.
foreach(fonte IN ITEMS DejaVuSans.ttf DejaVuSans-Bold.ttf DejaVuSansMono.ttf DejaVuSansMono-Bold.ttf)
  if(NOT EXISTS "${DESTINO}/fonts/${fonte}" AND EXISTS "/usr/share/fonts/truetype/dejavu/${fonte}")
    file(COPY "/usr/share/fonts/truetype/dejavu/${fonte}" DESTINATION "${DESTINO}/fonts")
  endif()
endforeach()
