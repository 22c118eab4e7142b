# Without an override, special location 3 is the driver itself, beside which the build
# put its sample version file.
unset(ENV{IO_SPECIAL_LOCATION_3})
drive(bugreport here)
expect_rc(0)
native_path("${SCRATCH}/data/Brannoc/BugReporting-27.0" _folder)
expect_out("package version: Brannoc Design Commercial INT 27.0 4021.118\n"
           "report location: here\n"
           "report file location: ${_folder}\n")
get_filename_component(_driver_folder "${DRIVER}" DIRECTORY)
native_path("${_driver_folder}/ProductVersion.xml" _version_file)
expect_err("iocommon-host: version file: ${_version_file} (found and read)\n")
