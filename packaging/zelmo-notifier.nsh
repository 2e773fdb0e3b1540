; Installs and uninstalls the Zelmo RezuvIrad notifier from a package's own
; 32-bit NSIS installer.
;
;   !include "zelmo-notifier.nsh"
;   Section
;     !insertmacro ZelmoNotifierInstall 1210    ; the version number this package is
;   SectionEnd
;   Section Uninstall
;     !insertmacro ZelmoNotifierUninstall
;   SectionEnd
;
; The program is taken from beside this file unless ZELMO_NOTIFIER_EXE names
; it before the include. The version number is the one the update manifest
; gives this package (its INT), in plain decimal: the notifier offers only a
; higher one, so the package just installed is not offered again.

!ifndef ZELMO_NOTIFIER_NSH
!define ZELMO_NOTIFIER_NSH

!include LogicLib.nsh

!ifndef ZELMO_NOTIFIER_EXE
  !define ZELMO_NOTIFIER_EXE "${__FILEDIR__}/ZelmoRezuvIradNotifier.exe"
!endif

; The 32-bit program folder: the program is 32-bit on purpose (registry
; virtualization, and the 32-bit registry view the settings live in).
!define ZELMO_NOTIFIER_DIR "$PROGRAMFILES32\Zelmo RezuvIrad"
!define ZELMO_NOTIFIER_FILE "ZelmoRezuvIradNotifier.exe"
!define ZELMO_NOTIFIER_RUN_KEY "Software\Microsoft\Windows\CurrentVersion\Run"
!define ZELMO_NOTIFIER_RUN_VALUE "ZelmoRezuvIradNotifier"
!define ZELMO_NOTIFIER_SETTINGS_PARENT "software\ririradoz\zelmocodec"

!macro ZelmoNotifierInstall VERSION_NUMBER
  ; The notifier keeps its settings in the 32-bit view; so does Windows'
  ; Run key for a 32-bit program.
  SetRegView 32
  CreateDirectory "${ZELMO_NOTIFIER_DIR}"
  ; Extracted beside the old one first: a notifier still running at logon
  ; holds its file, and then the new one takes its place at the next restart.
  SetOutPath "${ZELMO_NOTIFIER_DIR}"
  File "/oname=${ZELMO_NOTIFIER_FILE}.new" "${ZELMO_NOTIFIER_EXE}"
  Delete "${ZELMO_NOTIFIER_DIR}\${ZELMO_NOTIFIER_FILE}"
  Rename /REBOOTOK "${ZELMO_NOTIFIER_DIR}\${ZELMO_NOTIFIER_FILE}.new" "${ZELMO_NOTIFIER_DIR}\${ZELMO_NOTIFIER_FILE}"
  WriteRegStr HKLM "${ZELMO_NOTIFIER_RUN_KEY}" "${ZELMO_NOTIFIER_RUN_VALUE}" '"${ZELMO_NOTIFIER_DIR}\${ZELMO_NOTIFIER_FILE}"'
  ; "today" and "later" stay: the day's counter and a deferral outlive an upgrade.
  WriteRegStr HKLM "${ZELMO_NOTIFIER_SETTINGS_PARENT}\update" "version" "${VERSION_NUMBER}"
  SetRegView lastused
!macroend

!macro ZelmoNotifierUninstall
  SetRegView 32
  DeleteRegValue HKLM "${ZELMO_NOTIFIER_RUN_KEY}" "${ZELMO_NOTIFIER_RUN_VALUE}"
  DeleteRegKey HKLM "${ZELMO_NOTIFIER_SETTINGS_PARENT}\update"
  ; The package may keep values of its own beside the notifier's.
  DeleteRegKey /ifempty HKLM "${ZELMO_NOTIFIER_SETTINGS_PARENT}"
  DeleteRegKey /ifempty HKLM "software\ririradoz"
  Delete /REBOOTOK "${ZELMO_NOTIFIER_DIR}\${ZELMO_NOTIFIER_FILE}.new"
  Delete /REBOOTOK "${ZELMO_NOTIFIER_DIR}\${ZELMO_NOTIFIER_FILE}"
  ; Only when empty: the package may keep files of its own there. A
  ; notifier still running keeps its file until the next restart, and the
  ; folder goes after it.
  ${If} ${FileExists} "${ZELMO_NOTIFIER_DIR}\${ZELMO_NOTIFIER_FILE}"
    RMDir /REBOOTOK "${ZELMO_NOTIFIER_DIR}"
  ${Else}
    RMDir "${ZELMO_NOTIFIER_DIR}"
  ${EndIf}
  SetRegView lastused
!macroend

!endif
