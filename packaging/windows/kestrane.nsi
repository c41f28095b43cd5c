; The Windows installer of Kestrane: a welcome, the licence, the folder,
; then both programs under Program Files, a Start menu entry, the licence
; and the notices, and a last page that can start Kestrane; an uninstaller
; that Apps & features lists with its size. The user's archive
; (%LOCALAPPDATA%\Kestrane) is the user's: uninstalling leaves it, and
; leaves the user's settings (HKCU\Software\Kestrane) unless a box, off at
; first, says to remove them. /S installs and uninstalls silently.
;   makensis -DVERSION=3.6 -DSTAGE=folder -DOUTFILE=kestrane-setup-3.6.exe kestrane.nsi
; A 64-bit installer, as the programs are: it runs where they run.
Target amd64-unicode

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Kestrane"

Name "Kestrane ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\Kestrane"
RequestExecutionLevel admin
SetCompressor /SOLID lzma

!include "MUI2.nsh"
!include "FileFunc.nsh"
!define MUI_ICON "${STAGE}/kestrane.ico"
!define MUI_UNICON "${STAGE}/kestrane.ico"
!define MUI_FINISHPAGE_RUN
!define MUI_FINISHPAGE_RUN_TEXT "Run Kestrane"
!define MUI_FINISHPAGE_RUN_FUNCTION RunKestrane
!define MUI_COMPONENTSPAGE_NODESC
!insertmacro MUI_PAGE_WELCOME
!insertmacro MUI_PAGE_LICENSE "${STAGE}/LICENSE.txt"
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_COMPONENTS
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

; Started by Explorer, as the user who installed, not with the installer's rights.
Function RunKestrane
    Exec '"$WINDIR\explorer.exe" "$INSTDIR\kestrane.exe"'
FunctionEnd

Section "Kestrane"
    SetOutPath "$INSTDIR"
    File "${STAGE}/kestrane.exe"
    File "${STAGE}/kestrane-log.exe"
    File "${STAGE}/README.txt"
    File "${STAGE}/LICENSE.txt"
    File "${STAGE}/THIRD-PARTY-NOTICES.txt"
    WriteUninstaller "$INSTDIR\uninstall.exe"
    SetShellVarContext all
    CreateShortcut "$SMPROGRAMS\Kestrane.lnk" "$INSTDIR\kestrane.exe"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "Kestrane"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "Kestrane"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\kestrane.exe"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
    WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
    ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
    IntFmt $0 "0x%08X" $0
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "EstimatedSize" "$0"
SectionEnd

Section "un.Kestrane" UninstallPrograms
    SectionIn RO
    Delete "$INSTDIR\kestrane.exe"
    Delete "$INSTDIR\kestrane-log.exe"
    Delete "$INSTDIR\README.txt"
    Delete "$INSTDIR\LICENSE.txt"
    Delete "$INSTDIR\THIRD-PARTY-NOTICES.txt"
    Delete "$INSTDIR\uninstall.exe"
    RMDir "$INSTDIR"
    SetShellVarContext all
    Delete "$SMPROGRAMS\Kestrane.lnk"
    DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd

Section /o "un.My settings (the port, Record Sessions, Reconnect When Lost)" UninstallSettings
    DeleteRegKey HKCU "Software\Kestrane"
SectionEnd
