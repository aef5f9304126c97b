# Runs at install time, when the prefix is known: the link in bin and the
# desktop entry that names the installed executable. The entry quotes the path
# only when it must, as some link openers take the first word as it stands.
set(root "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}")
set(executable "${CMAKE_INSTALL_PREFIX}/${KELVORA_INSTALL_DIR}/kelvora")

file(MAKE_DIRECTORY "${root}/${KELVORA_INSTALL_BINDIR}")
file(CREATE_LINK "../${KELVORA_INSTALL_DIR}/kelvora" "${root}/${KELVORA_INSTALL_BINDIR}/kelvora" SYMBOLIC)

if(executable MATCHES "[ \t\n\"'\\\\$`<>~|&;*?#()]")
  string(REPLACE "\\" "\\\\\\\\" quoted "${executable}")
  string(REPLACE "\"" "\\\\\"" quoted "${quoted}")
  string(REPLACE "`" "\\\\`" quoted "${quoted}")
  string(REPLACE "$" "\\\\$" quoted "${quoted}")
  set(KELVORA_INSTALLED_EXECUTABLE "\"${quoted}\"")
else()
  set(KELVORA_INSTALLED_EXECUTABLE "${executable}")
endif()
set(entry "${root}/${KELVORA_INSTALL_DATADIR}/applications/com.kelvora.Kelvora.desktop")
message(STATUS "Installing: ${entry}")
configure_file("${KELVORA_DESKTOP_TEMPLATE}" "${entry}" @ONLY)
