; The Windows installer: vexa-zuzorev-<version>-setup.exe, a per-user install
; with a Start-menu shortcut and an uninstaller. Built by makensis with
;   -DVERSION=0.2.0 -DEXE=path\vexa-zuzorev.exe -DLOADER=path\WebView2Loader.dll
;   -DICON=path\vexa-zuzorev.ico -DOUTFILE=path\setup.exe
; The WebView2 runtime is a prerequisite; where it is missing the installer
; offers Microsoft's bootstrapper at WEBVIEW2_BOOTSTRAPPER_URL (overridable).

Unicode true
; A 64-bit installer for a 64-bit game; it also runs on a 64-bit-only Wine.
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel user

!ifndef WEBVIEW2_BOOTSTRAPPER_URL
  !define WEBVIEW2_BOOTSTRAPPER_URL "https://go.microsoft.com/fwlink/p/?LinkId=2124703"
!endif
!define PRODUCT "Vexa Zuzorev"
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
  SetOutPath "$INSTDIR"
  File "/oname=vexa-zuzorev.exe" "${EXE}"
  File "/oname=WebView2Loader.dll" "${LOADER}"
  WriteUninstaller "$INSTDIR\uninstall.exe"

  CreateDirectory "$SMPROGRAMS\${PRODUCT}"
  CreateShortcut "$SMPROGRAMS\${PRODUCT}\${PRODUCT}.lnk" "$INSTDIR\vexa-zuzorev.exe"

  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\vexa-zuzorev.exe"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1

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
  Delete "$INSTDIR\vexa-zuzorev.exe"
  Delete "$INSTDIR\WebView2Loader.dll"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  Delete "$SMPROGRAMS\${PRODUCT}\${PRODUCT}.lnk"
  RMDir "$SMPROGRAMS\${PRODUCT}"
  DeleteRegKey HKCU "${UNINSTALL_KEY}"
SectionEnd
