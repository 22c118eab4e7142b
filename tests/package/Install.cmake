# Installs the build as a host team would: everything into PREFIX, the host stand-ins
# alone into SDK_PREFIX, each component into components/<Component>, and the CPack
# archive into packages/, then once more into packages-again/.
include(${CMAKE_CURRENT_LIST_DIR}/PackageCase.cmake)

file(REMOVE_RECURSE "${PREFIX}" "${SDK_PREFIX}" "${SCRATCH}/components" "${SCRATCH}/packages"
     "${SCRATCH}/packages-again")
file(MAKE_DIRECTORY "${SCRATCH}")
run(${CMAKE_COMMAND} --install "${BINARY_DIR}" --prefix "${PREFIX}")
run(${CMAKE_COMMAND} --install "${BINARY_DIR}" --prefix "${SDK_PREFIX}" --component HostStandIns)
foreach(_component IN LISTS COMPONENTS)
  run(${CMAKE_COMMAND} --install "${BINARY_DIR}" --prefix "${SCRATCH}/components/${_component}"
      --component ${_component})
endforeach()
foreach(_packages packages packages-again)
  run(${CMAKE_CPACK_COMMAND} --config "${BINARY_DIR}/CPackConfig.cmake" -B "${SCRATCH}/${_packages}")
endforeach()
