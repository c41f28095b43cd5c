; The Windows installer of Kestrane: both programs under Program Files, a
; Start menu entry, the licence and the notices, and an uninstaller that
; Apps & features lists. The user's archive (%LOCALAPPDATA%\Kestrane) is
; the user's: uninstalling leaves it. /S installs and uninstalls silently.
;   makensis -DVERSION=3.6 -DSTAGE=folder -DOUTFILE=kestrane-setup-3.6.exe kestrane.nsi
; A 64-bit installer, as the programs are: it runs where they run.
Target amd64-unicode

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Kestrane"

Name "Kestrane ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\Kestrane"
RequestExecutionLevel admin
SetCompressor /SOLID lzma
Icon "${STAGE}/kestrane.ico"
UninstallIcon "${STAGE}/kestrane.ico"

LicenseData "${STAGE}/LICENSE.txt"
Page license
Page directory
Page instfiles
UninstPage uninstConfirm
UninstPage instfiles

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
SectionEnd

Section "Uninstall"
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
