# Warnings are set per target, never as global definitions.
function(balcora_warnings target)
  if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
    # designated initialisers leave the other fields at their defaults on purpose
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wno-missing-field-initializers)
    if(CMAKE_UNITY_BUILD AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
      # a unity batch includes the sources, so GCC takes their anonymous-namespace types for a header's
      target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
    endif()
  elseif(MSVC)
    target_compile_options(${target} PRIVATE /W4 /utf-8)
  endif()
endfunction()

# One precompiled header for the heavy, stable headers (Qt and the standard library).
function(balcora_pch target)
  target_precompile_headers(${target} PRIVATE "${PROJECT_SOURCE_DIR}/cmake/pch.h")
endfunction()
