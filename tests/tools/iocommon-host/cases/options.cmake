# Every spelling of the options reaches the same command; @M@ is the module's path.
set(_text_forms
  "--module=@M@|stamps"
  "--module|@M@|stamps"
  "-m|@M@|stamps"
  "-m@M@|stamps"
  "--mod=@M@|stamps"
  "--module=/nonexistent/module|--module=@M@|stamps"
  "--|stamps"
  "-m|@M@|--|stamps"
  "stamps|@M@"
  "stamps|--|@M@"
  "-m|/nonexistent/module|stamps|@M@")
set(_json_forms
  "--json|-m|@M@|stamps"
  "-m|@M@|stamps|--json"
  "--json|-m|@M@|stamps|--json"
  "stamps|--json|@M@"
  "stamps|--json|--|@M@")
foreach(_kind text json)
  foreach(_form IN LISTS _${_kind}_forms)
    string(REPLACE "@M@" "${_module}" _form "${_form}")
    string(REPLACE "|" ";" _args "${_form}")
    drive(${_args})
    expect_rc(0)
    if(_kind STREQUAL "text")
      expect_out("${_stamps_text}")
    else()
      stamps_json(_expected "${_module}")
      expect_json("${_expected}")
    endif()
  endforeach()
endforeach()
