; Installs and uninstalls the Zelmo RezuvIrad notifier from a package's own
; 32-bit NSIS installer.
;
;   !include "zelmo-notifier.nsh"
;   Section
;     !insertmacro ZelmoNotifierInstall 1210 ""   ; the version number this package is
;   SectionEnd
;   Section Uninstall
;     !insertmacro ZelmoNotifierUninstall
;   SectionEnd
;
; The program is taken from beside this file unless ZELMO_NOTIFIER_EXE names
; it before the include. The version number is the one the update manifest
; gives this package (its INT), in plain decimal: the notifier offers only a
; higher one, so the package just installed is not offered again. It goes
; into "version", which older notifiers read, and "installed", which the
; notifier never writes: on Windows a user's own "version" lives in that
; user's VirtualStore and hides the machine's, but nothing hides "installed".
;
; The second argument says, at run time, whether the notifier starts at
; logon (the Run value): "no" installs it without, "yes" with, and "" (or
; anything else) keeps what an earlier install left: a first install starts
; it at logon, an upgrade finds the Run value there or not, and leaves it so.
; Map it to a switch of the package's installer, as example-setup.nsi maps
; /NONOTIFIER and /NOTIFIER.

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
!define ZELMO_NOTIFIER_PACKAGE_KEY "ririradoz\zelmocodec"
!define ZELMO_NOTIFIER_SETTINGS_PARENT "software\${ZELMO_NOTIFIER_PACKAGE_KEY}"
; Where Windows keeps an unelevated 32-bit program's own writes to
; HKLM\Software, on 64-bit Windows and on 32-bit Windows.
!define ZELMO_NOTIFIER_VIRTUAL_STORE_64 "Software\Classes\VirtualStore\MACHINE\SOFTWARE\WOW6432Node"
!define ZELMO_NOTIFIER_VIRTUAL_STORE_32 "Software\Classes\VirtualStore\MACHINE\SOFTWARE"

!macro ZelmoNotifierInstall VERSION_NUMBER AT_LOGON
  Push $R0
  Push $R1
  ; Taken before anything changes: AT_LOGON may name $R0 or $R1.
  StrCpy $R1 "${AT_LOGON}"
  ; The notifier keeps its settings in the 32-bit view; so does Windows'
  ; Run key for a 32-bit program.
  SetRegView 32
  ${If} $R1 != "yes"
  ${AndIf} $R1 != "no"
    ; Only an earlier install records "installed", and its Run value is
    ; gone only where an administrator took it away or chose "no".
    StrCpy $R1 "yes"
    ClearErrors
    ReadRegStr $R0 HKLM "${ZELMO_NOTIFIER_SETTINGS_PARENT}\update" "installed"
    ${IfNot} ${Errors}
      ReadRegStr $R0 HKLM "${ZELMO_NOTIFIER_RUN_KEY}" "${ZELMO_NOTIFIER_RUN_VALUE}"
      ${If} ${Errors}
        StrCpy $R1 "no"
      ${EndIf}
    ${EndIf}
  ${EndIf}
  CreateDirectory "${ZELMO_NOTIFIER_DIR}"
  ; Extracted beside the old one first: a notifier still running at logon
  ; holds its file, and then the new one takes its place at the next restart.
  SetOutPath "${ZELMO_NOTIFIER_DIR}"
  File "/oname=${ZELMO_NOTIFIER_FILE}.new" "${ZELMO_NOTIFIER_EXE}"
  Delete "${ZELMO_NOTIFIER_DIR}\${ZELMO_NOTIFIER_FILE}"
  Rename /REBOOTOK "${ZELMO_NOTIFIER_DIR}\${ZELMO_NOTIFIER_FILE}.new" "${ZELMO_NOTIFIER_DIR}\${ZELMO_NOTIFIER_FILE}"
  ${If} $R1 == "no"
    DeleteRegValue HKLM "${ZELMO_NOTIFIER_RUN_KEY}" "${ZELMO_NOTIFIER_RUN_VALUE}"
  ${Else}
    WriteRegStr HKLM "${ZELMO_NOTIFIER_RUN_KEY}" "${ZELMO_NOTIFIER_RUN_VALUE}" '"${ZELMO_NOTIFIER_DIR}\${ZELMO_NOTIFIER_FILE}"'
  ${EndIf}
  ; "today" and "later" stay: the day's counter and a deferral outlive an upgrade.
  WriteRegStr HKLM "${ZELMO_NOTIFIER_SETTINGS_PARENT}\update" "version" "${VERSION_NUMBER}"
  WriteRegStr HKLM "${ZELMO_NOTIFIER_SETTINGS_PARENT}\update" "installed" "${VERSION_NUMBER}"
  SetRegView lastused
  Pop $R1
  Pop $R0
!macroend

; The settings key under SOFTWARE, and its parents once they are empty: the
; package may keep values of its own beside the notifier's.
!macro _ZelmoNotifierDeleteSettings ROOTKEY SOFTWARE
  DeleteRegKey ${ROOTKEY} "${SOFTWARE}\${ZELMO_NOTIFIER_PACKAGE_KEY}\update"
  DeleteRegKey /ifempty ${ROOTKEY} "${SOFTWARE}\${ZELMO_NOTIFIER_PACKAGE_KEY}"
  DeleteRegKey /ifempty ${ROOTKEY} "${SOFTWARE}\ririradoz"
!macroend

!macro ZelmoNotifierUninstall
  SetRegView 32
  DeleteRegValue HKLM "${ZELMO_NOTIFIER_RUN_KEY}" "${ZELMO_NOTIFIER_RUN_VALUE}"
  !insertmacro _ZelmoNotifierDeleteSettings HKLM "software"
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
  ; The uninstalling user's own copy too; other users' copies stay, as their
  ; hives are not loaded. The store is one key in both views, and the 64-bit
  ; view names its paths as they stand (Wine's 32-bit view would take
  ; SOFTWARE\X there for SOFTWARE\WOW6432Node\X).
  SetRegView 64
  !insertmacro _ZelmoNotifierDeleteSettings HKCU "${ZELMO_NOTIFIER_VIRTUAL_STORE_64}"
  !insertmacro _ZelmoNotifierDeleteSettings HKCU "${ZELMO_NOTIFIER_VIRTUAL_STORE_32}"
  SetRegView lastused
!macroend

!endif
