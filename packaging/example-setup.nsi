; A minimal package installer that installs the notifier through
; zelmo-notifier.nsh: what a package's own installer does, and what the
; release's tests install and uninstall.
;
;   makensis -DPACKAGE_VERSION=1210 -DOUTFILE=ZelmoRezuvIrad-example-setup.exe example-setup.nsi
;
; /S installs silently; the uninstaller takes /S too. /NONOTIFIER installs
; the notifier without starting it at logon, and later upgrades keep it so;
; /NOTIFIER starts it at logon again.

!ifndef PACKAGE_VERSION
  !error "PACKAGE_VERSION: the package's version number, as the update manifest gives it"
!endif
!ifndef OUTFILE
  !define OUTFILE "ZelmoRezuvIrad-example-setup.exe"
!endif

Unicode true
SetCompressor /SOLID lzma
; No build time in the installer: the same sources give the same bytes.
SetDateSave off

!include "zelmo-notifier.nsh"
!include "FileFunc.nsh"

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\ZelmoRezuvIrad"

Name "Zelmo RezuvIrad"
OutFile "${OUTFILE}"
InstallDir "${ZELMO_NOTIFIER_DIR}"
RequestExecutionLevel admin
ShowInstDetails show
ShowUninstDetails show

Page instfiles
UninstPage uninstConfirm
UninstPage instfiles

; "no" or "yes" from the command line; "" keeps what an earlier install chose.
Var NotifierAtLogon

Function .onInit
  StrCpy $NotifierAtLogon ""
  ${GetParameters} $0
  ClearErrors
  ${GetOptions} $0 "/NOTIFIER" $1
  ${IfNot} ${Errors}
    StrCpy $NotifierAtLogon "yes"
  ${EndIf}
  ; Both given: the one that starts nothing wins.
  ClearErrors
  ${GetOptions} $0 "/NONOTIFIER" $1
  ${IfNot} ${Errors}
    StrCpy $NotifierAtLogon "no"
  ${EndIf}
FunctionEnd

Section "Zelmo RezuvIrad"
  !insertmacro ZelmoNotifierInstall ${PACKAGE_VERSION} $NotifierAtLogon

  SetOutPath "$INSTDIR"
  WriteUninstaller "$INSTDIR\uninstall.exe"
  ; Add/Remove Programs of a 32-bit package: the 32-bit view.
  SetRegView 32
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "Zelmo RezuvIrad"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${PACKAGE_VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "ririradoz"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
  SetRegView lastused
SectionEnd

Section "Uninstall"
  SetRegView 32
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
  SetRegView lastused
  ; The folder goes with the notifier only once this is out of it.
  Delete "$INSTDIR\uninstall.exe"
  !insertmacro ZelmoNotifierUninstall
SectionEnd
