; SPDX-License-Identifier: GPL-3.0-or-later
; The per-user installer of Belvora, for NSIS 3 (Debian's package nsis).
; Made by app/windows/setup.sh, which gives it:
;   BELVORA_VERSION  the program's version, 1.2.3
;   BELVORA_FILES    the macros that copy and remove the program's files
;   BELVORA_SIZE_KB  the program's size, in KiB
;   BELVORA_ICON     icon/belvora.ico
;   BELVORA_OUTPUT   where the installer goes
;   BELVORA_COMPRESSOR  (only for tests) zlib instead of the release's
;                    LZMA, which takes a quarter of a minute
;
; Without administrator rights, for the one user who runs it: the program
; goes into a folder that user can write (its data lives beside it, in
; baza), by default %LOCALAPPDATA%\Programs\Belvora, the folder Windows
; keeps for programs installed per user, which OneDrive does not sync. It
; writes the program's files, two Start-menu entries and the user's
; uninstall key, and nothing else: the program reads no settings. Nothing
; here ever writes, moves or removes baza or a file in it.
;
; Silent use (/S), and what the installer and the uninstaller end with:
;   0  done
;   1  cancelled by the user
;   2  stopped by an error (a file that could not be written)
;   3  Belvora is running from that folder: nothing was changed
;   4  a newer Belvora is installed: a silent installer leaves it alone

Unicode true
Target amd64-unicode
!ifdef BELVORA_COMPRESSOR
SetCompressor ${BELVORA_COMPRESSOR}
!else
SetCompressor /SOLID lzma
!endif
ManifestDPIAware true
RequestExecutionLevel user

!include MUI2.nsh
!include LogicLib.nsh
!include WordFunc.nsh
!include "${BELVORA_FILES}"

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Belvora"
!define UNINSTALLER "ukloni.exe"
!define DATA_LINK "Belvora - fascikla sa podacima"
!define EXIT_RUNNING 3
!define EXIT_NEWER 4

Name "Belvora"
OutFile "${BELVORA_OUTPUT}"
InstallDir "$LOCALAPPDATA\Programs\Belvora"
; An upgrade goes where the last installation went.
InstallDirRegKey HKCU "${UNINSTALL_KEY}" "InstallLocation"
BrandingText "Belvora ${BELVORA_VERSION}"
ShowInstDetails show
; A file that cannot be written stops the installation (Retry or Cancel,
; Cancel when silent: 2), never leaves an old file among new ones.
AllowSkipFiles off
ShowUninstDetails show

VIProductVersion "${BELVORA_VERSION}.0"
VIFileVersion "${BELVORA_VERSION}.0"
VIAddVersionKey /LANG=0 "ProductName" "Belvora"
VIAddVersionKey /LANG=0 "CompanyName" "Belvora"
VIAddVersionKey /LANG=0 "FileDescription" "Instalacija Belvore ${BELVORA_VERSION}"
VIAddVersionKey /LANG=0 "FileVersion" "${BELVORA_VERSION}"
VIAddVersionKey /LANG=0 "ProductVersion" "${BELVORA_VERSION}"
VIAddVersionKey /LANG=0 "LegalCopyright" "© 2026 autori Belvore; GPL-3.0-or-later"

!define MUI_ICON "${BELVORA_ICON}"
!define MUI_UNICON "${BELVORA_ICON}"
!define MUI_ABORTWARNING

; The version found in the user's uninstall key, empty when none.
Var Installed

!define MUI_WELCOMEPAGE_TEXT "Ovaj vodič instalira Belvoru ${BELVORA_VERSION} samo za vaš korisnički nalog; administratorska prava nisu potrebna.$\r$\n$\r$\nPodaci programa čuvaju se u fascikli „baza“ pored programa. Nova verzija instalirana preko stare zadržava te podatke.$\r$\n$\r$\n$_CLICK"
!insertmacro MUI_PAGE_WELCOME
!define MUI_PAGE_CUSTOMFUNCTION_PRE SkipFolderOnUpgrade
!define MUI_PAGE_HEADER_TEXT "Izbor fascikle za instalaciju"
!define MUI_PAGE_HEADER_SUBTEXT "Izaberite fasciklu u koju će Belvora biti instalirana."
!define MUI_DIRECTORYPAGE_TEXT_DESTINATION "Fascikla"
!define MUI_DIRECTORYPAGE_TEXT_TOP "Belvora će biti instalirana u fasciklu ispod, a njeni podaci u podfasciklu „baza“. Izaberite fasciklu u kojoj možete da pišete i koju ćete lako naći kada pravite rezervnu kopiju (ne „Program Files“ ni fasciklu koju OneDrive usklađuje). $_CLICK"
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!define MUI_FINISHPAGE_TEXT_LARGE
!define MUI_FINISHPAGE_TEXT "Belvora ${BELVORA_VERSION} je instalirana.$\r$\n$\r$\nU meniju Start su „Belvora“ i „${DATA_LINK}“. Za rezervnu kopiju zatvorite program i kopirajte fasciklu:$\r$\n$INSTDIR\baza"
!define MUI_FINISHPAGE_RUN "$INSTDIR\belvora.exe"
!define MUI_FINISHPAGE_RUN_TEXT "Pokreni Belvoru"
!insertmacro MUI_PAGE_FINISH

!define MUI_UNCONFIRMPAGE_TEXT_TOP "Belvora će biti uklonjena iz fascikle ispod. Fascikla „baza“ sa vašim podacima ostaje na disku, sa svim fajlovima u njoj. $_CLICK"
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!define MUI_FINISHPAGE_TEXT "Belvora je uklonjena sa računara.$\r$\n$\r$\nVaši podaci su ostali u fascikli$\r$\n$INSTDIR\baza$\r$\n$\r$\nAko vam više ne trebaju, obrišite tu fasciklu sami. Belvora instalirana ponovo u istu fasciklu opet ih vidi."
!insertmacro MUI_UNPAGE_FINISH

!insertmacro MUI_LANGUAGE "SerbianLatin"

; Waits until Belvora no longer runs from $INSTDIR. Windows does not let
; anyone open a program's file for writing while it runs, so an exclusive
; open for writing tells it; Wine does the same. Without a user to ask (/S)
; it stops at once, with nothing changed, and ends with EXIT_RUNNING.
!macro BELVORA_WAIT_CLOSED un what
Function ${un}WaitClosed
  ${Do}
    ${IfNot} ${FileExists} "$INSTDIR\belvora.exe"
      Return
    ${EndIf}
    ; GENERIC_WRITE, no sharing, OPEN_EXISTING
    System::Call 'kernel32::CreateFileW(w "$INSTDIR\belvora.exe", i 0x40000000, i 0, p 0, i 3, i 0x80, p 0) p.r0'
    ${If} $0 P<> -1
      System::Call 'kernel32::CloseHandle(p r0)'
      Return
    ${EndIf}
    DetailPrint "Belvora je pokrenuta iz $INSTDIR."
    MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION "Belvora je pokrenuta iz fascikle$\r$\n$INSTDIR$\r$\n$\r$\nZatvorite program i pokušajte ponovo. Dok program radi, ${what} ne počinje." /SD IDCANCEL IDRETRY retry
    SetErrorLevel ${EXIT_RUNNING}
    Abort "Ništa nije promenjeno: Belvora je pokrenuta."
    retry:
  ${Loop}
FunctionEnd
!macroend
!insertmacro BELVORA_WAIT_CLOSED "" "instalacija"
!insertmacro BELVORA_WAIT_CLOSED "un." "uklanjanje"

Function .onInit
  ReadRegStr $Installed HKCU "${UNINSTALL_KEY}" "DisplayVersion"
  ${If} $Installed != ""
    ; 0 the same, 1 the installed one is newer, 2 this one is newer
    ${VersionCompare} "$Installed" "${BELVORA_VERSION}" $0
    ${If} $0 == 1
      MessageBox MB_YESNO|MB_ICONEXCLAMATION|MB_DEFBUTTON2 "Na računaru je već Belvora $Installed, novija od ove (${BELVORA_VERSION}).$\r$\n$\r$\nDa li zaista želite da je zamenite starijom verzijom? Podaci u fascikli „baza“ ostaju kakvi jesu." /SD IDNO IDYES older
      SetErrorLevel ${EXIT_NEWER}
      Quit
      older:
    ${EndIf}
  ${EndIf}
FunctionEnd

; An upgrade goes into the folder of the installed version, where its baza is.
Function SkipFolderOnUpgrade
  ${If} $Installed != ""
    Abort
  ${EndIf}
FunctionEnd

Section
  Call WaitClosed
  SetOutPath "$INSTDIR"
  !insertmacro BELVORA_INSTALL_FILES
  ; Made here, empty, when it is not there yet, so that its Start-menu
  ; entry opens it from the start; the program fills it at its first start.
  ; One that is there stays as it is.
  CreateDirectory "$INSTDIR\baza"
  WriteUninstaller "$INSTDIR\${UNINSTALLER}"

  SetOutPath "$INSTDIR"
  CreateShortCut "$SMPROGRAMS\Belvora.lnk" "$INSTDIR\belvora.exe" "" "$INSTDIR\belvora.exe" 0 \
    SW_SHOWNORMAL "" "Evidencija klijenata i poseta"
  CreateShortCut "$SMPROGRAMS\${DATA_LINK}.lnk" "$WINDIR\explorer.exe" '"$INSTDIR\baza"' "$SYSDIR\shell32.dll" 3 \
    SW_SHOWNORMAL "" "Otvara fasciklu „baza“ sa podacima Belvore"

  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "Belvora"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${BELVORA_VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "Belvora"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\belvora.exe"
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "EstimatedSize" ${BELVORA_SIZE_KB}
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\${UNINSTALLER}"'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\${UNINSTALLER}" /S'
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

Section Uninstall
  Call un.WaitClosed
  !insertmacro BELVORA_UNINSTALL_FILES
  Delete "$SMPROGRAMS\Belvora.lnk"
  Delete "$SMPROGRAMS\${DATA_LINK}.lnk"
  DeleteRegKey HKCU "${UNINSTALL_KEY}"
  Delete "$INSTDIR\${UNINSTALLER}"
  ; Only when empty: with baza in it, the folder stays.
  RMDir "$INSTDIR"
  DetailPrint "Podaci su ostali u $INSTDIR\baza."
SectionEnd
