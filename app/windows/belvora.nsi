; SPDX-License-Identifier: GPL-3.0-or-later
; The per-user installer of Belvora, for NSIS 3 (Debian's package nsis).
; Made by app/windows/setup.sh, which gives it:
;   BELVORA_VERSION  the program's version, 1.2.3
;   BELVORA_FILES    the macros that copy and remove the program's files
;   BELVORA_SIZE     the size of the program's files, in bytes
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
;   5  Belvora is installed in another folder than the one given (/D=): a
;      silent installer changes nothing (one installation per user, the
;      one its entries name)
;   6  the folder holds files but no installed Belvora: nothing was
;      written, no file of the user's is overwritten
; The uninstaller ends with 2 when a file of the program could not be
; removed; the entries then stay, so that it can run again. Started without
; _?=FOLDER it copies itself away, starts that copy and ends at once with 0:
; only with _?= does its status tell how it went.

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
!define EXIT_ELSEWHERE 5
!define EXIT_FOLDER_TAKEN 6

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

; The version found in the user's uninstall key and the folder it names,
; empty when none (or when that folder has no uninstaller any more).
Var Installed
Var InstalledIn

!define MUI_WELCOMEPAGE_TEXT "Ovaj vodič instalira Belvoru ${BELVORA_VERSION} samo za vaš korisnički nalog; administratorska prava nisu potrebna.$\r$\n$\r$\nPodaci programa čuvaju se u fascikli „baza“ pored programa. Nova verzija instalirana preko stare zadržava te podatke.$\r$\n$\r$\n$_CLICK"
!insertmacro MUI_PAGE_WELCOME
!define MUI_PAGE_CUSTOMFUNCTION_PRE SkipFolderOnUpgrade
!define MUI_PAGE_HEADER_TEXT "Izbor fascikle za instalaciju"
!define MUI_PAGE_HEADER_SUBTEXT "Izaberite fasciklu u koju će Belvora biti instalirana."
!define MUI_PAGE_CUSTOMFUNCTION_LEAVE RefuseTakenFolder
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

; Waits until Belvora no longer runs from $INSTDIR. Windows refuses anyone
; write access to a program's file while it runs, with a sharing violation;
; Wine does the same. The open shares everything else, so a scanner or
; Explorer that merely has the file open does not count, and any other
; failure (no right to write, a folder of that name) is left to the writing
; itself, which stops with 2. Without a user to ask (/S) it stops at once,
; with nothing changed, and ends with EXIT_RUNNING.
!macro BELVORA_WAIT_CLOSED un what
Function ${un}WaitClosed
  ${Do}
    ${IfNot} ${FileExists} "$INSTDIR\belvora.exe"
      Return
    ${EndIf}
    ; GENERIC_WRITE, FILE_SHARE_READ|WRITE|DELETE, OPEN_EXISTING
    System::Call 'kernel32::CreateFileW(w "$INSTDIR\belvora.exe", i 0x40000000, i 7, p 0, i 3, i 0x80, p 0) p.r0 ?e'
    Pop $1
    ${If} $0 P<> -1
      System::Call 'kernel32::CloseHandle(p r0)'
      Return
    ${EndIf}
    ; ERROR_SHARING_VIOLATION
    ${If} $1 <> 32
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

; The path in $R0 in its full form, with long names where they exist and no
; backslash at the end, so that two names of one folder compare equal
; (without regard to case, as StrCmp and LogicLib's == compare). $R1 and
; $R2 are lost.
!macro BELVORA_NORMAL_PATH un
Function ${un}NormalPath
  System::Call 'kernel32::GetFullPathNameW(w R0, i ${NSIS_MAX_STRLEN}, w .R1, p 0) i.R2'
  ${If} $R2 > 0
  ${AndIf} $R2 < ${NSIS_MAX_STRLEN}
    StrCpy $R0 $R1
  ${EndIf}
  System::Call 'kernel32::GetLongPathNameW(w R0, w .R1, i ${NSIS_MAX_STRLEN}) i.R2'
  ${If} $R2 > 0
  ${AndIf} $R2 < ${NSIS_MAX_STRLEN}
    StrCpy $R0 $R1
  ${EndIf}
  ${Do}
    StrCpy $R1 $R0 1 -1
    ${If} $R1 != "\"
      ${ExitDo}
    ${EndIf}
    StrCpy $R0 $R0 -1
  ${Loop}
FunctionEnd
!macroend
!insertmacro BELVORA_NORMAL_PATH ""
!insertmacro BELVORA_NORMAL_PATH "un."

; Whether $INSTDIR may take the program ($R0 1) or not (0): it is not there
; yet, or empty, or holds an installed Belvora (its uninstaller), or only a
; baza left by an uninstall. Any other file there might be one that the
; program's files would overwrite. $R1 and $R2 are lost.
Function FolderFree
  StrCpy $R0 1
  ${If} ${FileExists} "$INSTDIR\${UNINSTALLER}"
    Return
  ${EndIf}
  ClearErrors
  FindFirst $R1 $R2 "$INSTDIR\*"
  ${DoUntil} ${Errors}
    ${If} $R2 != "."
    ${AndIf} $R2 != ".."
    ${AndIf} $R2 != "baza"
      StrCpy $R0 0
      ${ExitDo}
    ${EndIf}
    FindNext $R1 $R2
  ${Loop}
  FindClose $R1
  ClearErrors
FunctionEnd

Function RefuseTakenFolder
  Call FolderFree
  ${If} $R0 == 0
    MessageBox MB_OK|MB_ICONEXCLAMATION "U fascikli$\r$\n$INSTDIR$\r$\nveć ima fajlova, a Belvora nije instalirana u njoj. Instalacija bi mogla da zameni neki od njih.$\r$\n$\r$\nIzaberite praznu ili novu fasciklu."
    Abort
  ${EndIf}
FunctionEnd

Function .onInit
  ReadRegStr $Installed HKCU "${UNINSTALL_KEY}" "DisplayVersion"
  ReadRegStr $InstalledIn HKCU "${UNINSTALL_KEY}" "InstallLocation"
  ; An entry whose folder has lost its uninstaller (removed by hand) names
  ; no installation any more: a new one may go anywhere and takes it over.
  ${If} $InstalledIn == ""
  ${OrIfNot} ${FileExists} "$InstalledIn\${UNINSTALLER}"
    StrCpy $Installed ""
  ${EndIf}
  ${If} $Installed != ""
    ; One installation per user: its entries name one folder, and an
    ; installation beside it would be a second program with a baza of its
    ; own. A folder given with /D= other than the installed one is asked
    ; about, and refused when silent.
    StrCpy $R0 $INSTDIR
    Call NormalPath
    StrCpy $1 $R0
    StrCpy $R0 $InstalledIn
    Call NormalPath
    StrCpy $InstalledIn $R0
    ${If} $1 != $InstalledIn
      MessageBox MB_YESNO|MB_ICONEXCLAMATION|MB_DEFBUTTON2 "Belvora $Installed je već instalirana u fascikli$\r$\n$InstalledIn$\r$\n$\r$\nInstalacija u fasciklu$\r$\n$1$\r$\nbila bi drugi program, bez podataka iz postojeće fascikle „baza“.$\r$\n$\r$\nDa li želite da Belvoru instalirate preko postojeće, u njenu fasciklu? Ako ne, ništa se ne menja." /SD IDNO IDYES same
      SetErrorLevel ${EXIT_ELSEWHERE}
      Quit
      same:
    ${EndIf}
    StrCpy $INSTDIR $InstalledIn
    ; 0 the same, 1 the installed one is newer, 2 this one is newer
    ${VersionCompare} "$Installed" "${BELVORA_VERSION}" $0
    ${If} $0 == 1
      MessageBox MB_YESNO|MB_ICONEXCLAMATION|MB_DEFBUTTON2 "Na računaru je već Belvora $Installed, novija od ove (${BELVORA_VERSION}).$\r$\n$\r$\nDa li zaista želite da je zamenite starijom verzijom? Podaci u fascikli „baza“ ostaju kakvi jesu." /SD IDNO IDYES older
      SetErrorLevel ${EXIT_NEWER}
      Quit
      older:
    ${EndIf}
  ${EndIf}
  ; Interactively the folder page asks again.
  ${If} ${Silent}
    Call FolderFree
    ${If} $R0 == 0
      SetErrorLevel ${EXIT_FOLDER_TAKEN}
      Quit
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
  ; The program's files and the uninstaller, in KiB.
  StrCpy $1 0
  FileOpen $0 "$INSTDIR\${UNINSTALLER}" r
  FileSeek $0 0 END $1
  FileClose $0
  IntOp $1 $1 + ${BELVORA_SIZE}
  IntOp $1 $1 + 1023
  IntOp $1 $1 / 1024
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "EstimatedSize" $1
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\${UNINSTALLER}"'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\${UNINSTALLER}" /S'
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

Section Uninstall
  Call un.WaitClosed
  ; A file that stays (held open by another program, no right to remove it)
  ; keeps the entries and the uninstaller, so that Settings still shows
  ; Belvora and the uninstall can run again.
  ClearErrors
  !insertmacro BELVORA_UNINSTALL_FILES
  ${If} ${Errors}
    MessageBox MB_OK|MB_ICONSTOP "Neki fajlovi Belvore u fascikli$\r$\n$INSTDIR$\r$\nnisu mogli da se obrišu; možda ih drži otvorene neki drugi program. Belvora ostaje u meniju Start i u Aplikacijama: zatvorite druge programe i pokrenite uklanjanje ponovo.$\r$\n$\r$\nFascikla „baza“ sa podacima nije dirana." /SD IDOK
    SetErrorLevel 2
    Abort "Uklanjanje nije završeno: neki fajlovi nisu obrisani."
  ${EndIf}
  !insertmacro BELVORA_UNINSTALL_FOLDERS
  ; The entries go only with the installation they name, never with a
  ; copy elsewhere nor with a folder given by _?= where nothing is.
  ReadRegStr $R0 HKCU "${UNINSTALL_KEY}" "InstallLocation"
  Call un.NormalPath
  StrCpy $1 $R0
  StrCpy $R0 $INSTDIR
  Call un.NormalPath
  ${If} $1 != ""
  ${AndIf} $1 == $R0
    Delete "$SMPROGRAMS\Belvora.lnk"
    Delete "$SMPROGRAMS\${DATA_LINK}.lnk"
    DeleteRegKey HKCU "${UNINSTALL_KEY}"
  ${Else}
    DetailPrint "Stavke u meniju Start i u Aplikacijama ostaju: ne pripadaju ovoj fascikli."
  ${EndIf}
  Delete "$INSTDIR\${UNINSTALLER}"
  ; Only when empty: with baza in it, the folder stays.
  RMDir "$INSTDIR"
  DetailPrint "Podaci su ostali u $INSTDIR\baza."
SectionEnd
