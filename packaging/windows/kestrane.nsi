; The Windows installer of Kestrane: both programs under Program Files, a
; Start menu entry, the licence and the notices, and an uninstaller that
; Apps & features lists. The user's archive (%LOCALAPPDATA%\Kestrane) is
; the user's: uninstalling leaves it. /S installs and uninstalls silently.
; One installation: a new one goes where the last is, or moves it. A program
; still running is never left behind: the uninstaller asks to close it
; (silent: it ends with status 2, Kestrane left installed).
;   makensis -DVERSION=3.6 -DSTAGE=folder -DOUTFILE=kestrane-setup-3.6.exe kestrane.nsi
; A 64-bit installer, as the programs are: it runs where they run.
Target amd64-unicode
!include LogicLib.nsh

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Kestrane"

Name "Kestrane ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\Kestrane"
InstallDirRegKey HKLM "Software\Microsoft\Windows\CurrentVersion\Uninstall\Kestrane" "InstallLocation"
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
    ; An installation in another folder is taken away first: one entry, one copy.
    ReadRegStr $1 HKLM "${UNINSTALL_KEY}" "InstallLocation"
    ${If} $1 != ""
    ${AndIf} $1 != $INSTDIR
    ${AndIf} ${FileExists} "$1\uninstall.exe"
        ExecWait '"$1\uninstall.exe" /S _?=$1' $2
        ${If} $2 != 0
            SetErrorLevel 2
            Abort "Kestrane in $1 could not be taken away (is it running?)"
        ${EndIf}
        Delete "$1\uninstall.exe"
        RMDir "$1"
    ${EndIf}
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

; $0: a program of the folder, deleted, or asked to be closed while it runs.
Function un.DeleteProgram
    retry:
    ClearErrors
    Delete "$INSTDIR\$0"
    IfErrors 0 done
    IfSilent 0 ask
    SetErrorLevel 2
    Quit
    ask:
    MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION "$0 is running. Close Kestrane, then choose Retry." IDRETRY retry
    Abort "$0 is running: Kestrane was not uninstalled."
    done:
FunctionEnd

Section "Uninstall"
    StrCpy $0 "kestrane.exe"
    Call un.DeleteProgram
    StrCpy $0 "kestrane-log.exe"
    Call un.DeleteProgram
    Delete "$INSTDIR\README.txt"
    Delete "$INSTDIR\LICENSE.txt"
    Delete "$INSTDIR\THIRD-PARTY-NOTICES.txt"
    Delete "$INSTDIR\uninstall.exe"
    RMDir "$INSTDIR"
    SetShellVarContext all
    Delete "$SMPROGRAMS\Kestrane.lnk"
    DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd
