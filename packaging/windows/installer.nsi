; The Windows installer: vexa-zuzorev-<version>-setup.exe, a per-user install
; with a Start-menu shortcut and an uninstaller, in Modern UI 2 pages. Built by
; makensis with
;   -DVERSION=0.2.0 -DEXE=path\vexa-zuzorev.exe -DLOADER=path\WebView2Loader.dll
;   -DICON=path\vexa-zuzorev.ico -DWELCOME_BITMAP=path.bmp -DHEADER_BITMAP=path.bmp
;   -DOUTFILE=path\setup.exe -DPUBLISHER=name -DCOPYRIGHT=text
;   -DWEBVIEW2_BOOTSTRAPPER_URL=address [-DSIGN=path\sign-windows.sh]
; The WebView2 runtime is a prerequisite; where it is missing the installer
; offers Microsoft's bootstrapper at WEBVIEW2_BOOTSTRAPPER_URL. With SIGN, the
; uninstaller and the installer are handed to that command as they are written,
; which signs them when the build has a certificate.
; Neither the installer nor the uninstaller touches the game's files while the
; game runs: they ask the player to close it, and a silent run fails (exit
; code 2) instead.

Unicode true
; A 64-bit installer for a 64-bit game; it also runs on a 64-bit-only Wine.
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel user
; Its own manifest: sharp at every scale, themed controls, today's Windows.
ManifestDPIAware true
ManifestDPIAwareness "PerMonitorV2,System"
ManifestSupportedOS all
XPStyle on

!include "MUI2.nsh"
!include "FileFunc.nsh"

!ifdef SIGN
  !uninstfinalize '"${SIGN}" "%1"' = 0
  !finalize '"${SIGN}" "%1"' = 0
!endif

!define PRODUCT "Vexa Zuzorev"
; The main window's class and title, as the game creates it.
!define GAME_WINDOW_CLASS "Window Class"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\VexaZuzorev"
; Where the game keeps its window's placement.
!define STATE_KEY "Software\${PRODUCT}"
; The player's progress: the runtime's default user-data folder beside the executable.
!define SAVE_FOLDER "vexa-zuzorev.exe.WebView2"
; The WebView2 runtime's registration, per machine or per user (Microsoft's documented check).
!define WEBVIEW2_CLIENT "Software\Microsoft\EdgeUpdate\Clients\{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}"

Name "${PRODUCT}"
OutFile "${OUTFILE}"
; No file it packs (the game, the loader, the wizard's pictures) keeps its time,
; so two builds of one source give the same installer.
SetDateSave off
InstallDir "$LOCALAPPDATA\Programs\${PRODUCT}"
BrandingText "${PRODUCT} ${VERSION}"
ShowInstDetails show
ShowUninstDetails show

VIProductVersion "${VERSION}.0"
VIAddVersionKey /LANG=0 "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=0 "CompanyName" "${PUBLISHER}"
VIAddVersionKey /LANG=0 "LegalCopyright" "${COPYRIGHT}"
VIAddVersionKey /LANG=0 "FileDescription" "${PRODUCT} ${VERSION} Setup"
VIAddVersionKey /LANG=0 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=0 "ProductVersion" "${VERSION}"

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_WELCOMEFINISHPAGE_BITMAP "${WELCOME_BITMAP}"
!define MUI_UNWELCOMEFINISHPAGE_BITMAP "${WELCOME_BITMAP}"
!define MUI_HEADERIMAGE
!define MUI_HEADERIMAGE_RIGHT
!define MUI_HEADERIMAGE_BITMAP "${HEADER_BITMAP}"
!define MUI_HEADERIMAGE_UNBITMAP "${HEADER_BITMAP}"
!define MUI_ABORTWARNING

!insertmacro MUI_PAGE_WELCOME
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
; A silent run shows no page, so it never starts the game.
!define MUI_FINISHPAGE_RUN "$INSTDIR\vexa-zuzorev.exe"
!define MUI_FINISHPAGE_RUN_TEXT "Start ${PRODUCT}"
!insertmacro MUI_PAGE_FINISH

!define MUI_UNCONFIRMPAGE_TEXT_TOP "${PRODUCT} will be removed from the folder below. Your progress stays: the save folder ${SAVE_FOLDER} in it is kept, so a later install goes on where you left off. Delete that folder yourself to start over."
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES

!insertmacro MUI_LANGUAGE "English"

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

; Removes what the installer put down and the window placement the game
; stored. The player's progress lives in the runtime's default user-data
; folder beside the executable ($INSTDIR\${SAVE_FOLDER}), which stays, and
; with it $INSTDIR.
Section "Uninstall"
  Call un.CloseGameFirst
  Delete "$INSTDIR\vexa-zuzorev.exe"
  Delete "$INSTDIR\WebView2Loader.dll"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  Delete "$SMPROGRAMS\${PRODUCT}\${PRODUCT}.lnk"
  RMDir "$SMPROGRAMS\${PRODUCT}"
  DeleteRegKey HKCU "${UNINSTALL_KEY}"
  DeleteRegKey HKCU "${STATE_KEY}"
  IfFileExists "$INSTDIR\${SAVE_FOLDER}\*.*" 0 +2
  DetailPrint "Your progress is kept in $INSTDIR\${SAVE_FOLDER}."
SectionEnd
