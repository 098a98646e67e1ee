; The Windows installer: vexa-zuzorev-<version>-setup.exe, a per-user install
; with a Start-menu shortcut and an uninstaller. Built by makensis with
;   -DVERSION=0.2.0 -DEXE=path\vexa-zuzorev.exe -DLOADER=path\WebView2Loader.dll
;   -DICON=path\vexa-zuzorev.ico -DOUTFILE=path\setup.exe -DPUBLISHER=name
; The WebView2 runtime is a prerequisite; where it is missing the installer
; offers Microsoft's bootstrapper at WEBVIEW2_BOOTSTRAPPER_URL (overridable).
; Neither the installer nor the uninstaller touches the game's files while the
; game runs: they ask the player to close it, and a silent run fails (exit
; code 2) instead.

Unicode true
; A 64-bit installer for a 64-bit game; it also runs on a 64-bit-only Wine.
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel user

!ifndef WEBVIEW2_BOOTSTRAPPER_URL
  !define WEBVIEW2_BOOTSTRAPPER_URL "https://go.microsoft.com/fwlink/p/?LinkId=2124703"
!endif
!include "FileFunc.nsh"

!define PRODUCT "Vexa Zuzorev"
; The main window's class and title, as the game creates it.
!define GAME_WINDOW_CLASS "Window Class"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\VexaZuzorev"
; The WebView2 runtime's registration, per machine or per user (Microsoft's documented check).
!define WEBVIEW2_CLIENT "Software\Microsoft\EdgeUpdate\Clients\{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}"

Name "${PRODUCT}"
OutFile "${OUTFILE}"
InstallDir "$LOCALAPPDATA\Programs\${PRODUCT}"
Icon "${ICON}"
UninstallIcon "${ICON}"
ShowInstDetails show

VIProductVersion "${VERSION}.0"
VIAddVersionKey /LANG=0 "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=0 "FileDescription" "${PRODUCT} ${VERSION} Setup"
VIAddVersionKey /LANG=0 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=0 "ProductVersion" "${VERSION}"

Page directory
Page instfiles
UninstPage uninstConfirm
UninstPage instfiles

Function .onInit
  SetShellVarContext current
FunctionEnd

Function un.onInit
  SetShellVarContext current
FunctionEnd

; Returns once the game no longer runs from $INSTDIR: while its executable is
; open as a running program (it cannot be opened for writing) or its window is
; up, the player is asked to close it. Cancel, or a silent run, ends the
; installer or uninstaller with exit code 2 before anything is changed.
!macro DEFINE_CLOSE_GAME_FIRST prefix
Function ${prefix}CloseGameFirst
  check:
  FindWindow $0 "${GAME_WINDOW_CLASS}" "${PRODUCT}"
  IntCmp $0 0 0 running running
  IfFileExists "$INSTDIR\vexa-zuzorev.exe" 0 free
  ClearErrors
  FileOpen $0 "$INSTDIR\vexa-zuzorev.exe" a
  IfErrors running
  FileClose $0
  Goto free
  running:
  MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION \
    "${PRODUCT} is running. Close the game, then choose Retry." /SD IDCANCEL IDRETRY check
  DetailPrint "${PRODUCT} is running: nothing was changed."
  SetErrorLevel 2
  Quit
  free:
FunctionEnd
!macroend
!insertmacro DEFINE_CLOSE_GAME_FIRST ""
!insertmacro DEFINE_CLOSE_GAME_FIRST "un."

; True (1) when a WebView2 runtime is registered for the machine or this user.
Function HasWebView2
  SetRegView 64
  ReadRegStr $0 HKLM "SOFTWARE\WOW6432Node\Microsoft\EdgeUpdate\Clients\{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}" "pv"
  StrCmp $0 "" 0 found
  ReadRegStr $0 HKLM "${WEBVIEW2_CLIENT}" "pv"
  StrCmp $0 "" 0 found
  ReadRegStr $0 HKCU "${WEBVIEW2_CLIENT}" "pv"
  StrCmp $0 "" 0 found
  Push 0
  Return
  found:
  StrCmp $0 "0.0.0.0" 0 +3
  Push 0
  Return
  Push 1
FunctionEnd

Section "Game"
  Call CloseGameFirst
  SetOutPath "$INSTDIR"
  File "/oname=vexa-zuzorev.exe" "${EXE}"
  File "/oname=WebView2Loader.dll" "${LOADER}"
  WriteUninstaller "$INSTDIR\uninstall.exe"

  CreateDirectory "$SMPROGRAMS\${PRODUCT}"
  CreateShortcut "$SMPROGRAMS\${PRODUCT}\${PRODUCT}.lnk" "$INSTDIR\vexa-zuzorev.exe"

  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\vexa-zuzorev.exe"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
  ; What the installed files take, in KiB, as Windows shows it in the list of apps.
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  IntFmt $0 "0x%08X" $0
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "EstimatedSize" "$0"

  ; The game cannot start without the runtime: name it, and offer Microsoft's
  ; bootstrapper. A silent install only notes it in the details.
  Call HasWebView2
  Pop $0
  StrCmp $0 1 done
  DetailPrint "Prerequisite missing: Microsoft Edge WebView2 Runtime (${WEBVIEW2_BOOTSTRAPPER_URL})"
  IfSilent done
  MessageBox MB_YESNO|MB_ICONINFORMATION \
    "${PRODUCT} needs the Microsoft Edge WebView2 Runtime, which is not installed.$\n$\nOpen Microsoft's download of its installer now?" \
    IDNO done
  ExecShell "open" "${WEBVIEW2_BOOTSTRAPPER_URL}"
  done:
SectionEnd

; Removes what the installer put down. The player's progress lives in the
; runtime's default user-data folder beside the executable
; ($INSTDIR\vexa-zuzorev.exe.WebView2), which stays, and with it $INSTDIR.
Section "Uninstall"
  Call un.CloseGameFirst
  Delete "$INSTDIR\vexa-zuzorev.exe"
  Delete "$INSTDIR\WebView2Loader.dll"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  Delete "$SMPROGRAMS\${PRODUCT}\${PRODUCT}.lnk"
  RMDir "$SMPROGRAMS\${PRODUCT}"
  DeleteRegKey HKCU "${UNINSTALL_KEY}"
SectionEnd
