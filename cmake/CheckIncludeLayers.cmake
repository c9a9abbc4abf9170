# Fails when an #include runs against the layer order of the tree:
#   platform -> kernel -> services -> windows -> boot -> app   (each may include itself and what is left of it)
# and, inside platform/, the order of its kinds below (a kind includes only itself and kinds before it).
# samples/ sits on platform only. Run: cmake -DROOT=<source dir> -P CheckIncludeLayers.cmake
if(NOT ROOT)
  message(FATAL_ERROR "usage: cmake -DROOT=<source dir> -P CheckIncludeLayers.cmake")
endif()

# Bottom first.
set(platform_order rt task engine http assets media logging bus java l10n save tween skeleton ugui ui pool analytics)
set(layer_order platform kernel services windows boot app)

# Rank of a path like "platform/task/Task.h" or "kernel/Entity.h"; -1 when the tree does not rank it.
function(rank_of path out)
  set(rank -1)
  if(path MATCHES "^platform/([a-z0-9]+)/")
    list(FIND platform_order "${CMAKE_MATCH_1}" kind)
    if(kind GREATER_EQUAL 0)
      set(rank ${kind})
    endif()
  elseif(path MATCHES "^([a-z]+)/")
    list(FIND layer_order "${CMAKE_MATCH_1}" layer)
    if(layer GREATER 0)
      list(LENGTH platform_order base)
      math(EXPR rank "${base} + ${layer} - 1")
    endif()
  endif()
  set(${out} ${rank} PARENT_SCOPE)
endfunction()

set(violations "")
set(checked 0)
file(GLOB_RECURSE sources RELATIVE "${ROOT}"
     "${ROOT}/platform/*.h" "${ROOT}/platform/*.cpp" "${ROOT}/kernel/*.h" "${ROOT}/kernel/*.cpp"
     "${ROOT}/services/*.h" "${ROOT}/services/*.cpp" "${ROOT}/windows/*.h" "${ROOT}/windows/*.cpp"
     "${ROOT}/boot/*.h" "${ROOT}/boot/*.cpp" "${ROOT}/app/*.h" "${ROOT}/app/*.cpp"
     "${ROOT}/samples/*.h" "${ROOT}/samples/*.cpp")
foreach(src IN LISTS sources)
  if(src MATCHES "^samples/")
    set(from_rank 0)
    set(samples ON)
  else()
    rank_of("${src}" from_rank)
    set(samples OFF)
  endif()
  if(from_rank LESS 0)
    list(APPEND violations "${src}: not in any layer (platform/${src} kinds: ${platform_order})")
    continue()
  endif()
  file(STRINGS "${ROOT}/${src}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
  set(line_no 0)
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\".*" "\\1" target "${line}")
    math(EXPR checked "${checked} + 1")
    if(samples)
      if(NOT target MATCHES "^(platform|samples)/" AND target MATCHES "^[a-z]+/")
        list(APPEND violations "${src}: includes ${target}; samples/ uses platform/ only")
      endif()
      continue()
    endif()
    rank_of("${target}" to_rank)
    if(to_rank LESS 0)
      continue() # system headers, generated headers ("vorn/..."), anything outside the layers
    endif()
    if(to_rank GREATER from_rank)
      list(APPEND violations "${src}: includes ${target}, a layer above it")
    endif()
  endforeach()
endforeach()

if(violations)
  list(LENGTH violations count)
  string(REPLACE ";" "\n  " text "${violations}")
  message(FATAL_ERROR "${count} include(s) against the layer order "
                      "(platform: ${platform_order}; then ${layer_order}):\n  ${text}")
endif()
message(STATUS "IncludeLayers: ${checked} includes follow the layer order")
