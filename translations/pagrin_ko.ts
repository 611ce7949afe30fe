<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ko_KR">
<context>
    <name>AboutDialog</name>
    <message>
        <source>About Pagrin</source>
        <translation>Pagrin 정보</translation>
    </message>
    <message>
        <source>Pagrin version %1 (beta)</source>
        <translation>Pagrin 버전 %1 (베타)</translation>
    </message>
    <message>
        <source>Pagrin is free software under the GNU GPL version 3 or later.</source>
        <translation>Pagrin은 GNU GPL 버전 3 이상을 따르는 자유 소프트웨어입니다.</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>확인</translation>
    </message>
</context>
<context>
    <name>Application</name>
    <message>
        <source>Pagrin</source>
        <translation>Pagrin</translation>
    </message>
</context>
<context>
    <name>ClipListView</name>
    <message>
        <source>%1. %2</source>
        <translation>%1. %2</translation>
    </message>
    <message>
        <source>Add Pictures</source>
        <translation>그림 추가</translation>
    </message>
    <message>
        <source>Remove</source>
        <translation>목록에서 제거</translation>
    </message>
    <message>
        <source>Clear List</source>
        <translation>전체 목록 지우기</translation>
    </message>
    <message>
        <source>Move</source>
        <translation>이동</translation>
    </message>
    <message>
        <source>Sort by Name</source>
        <translation>이름 순 정렬</translation>
    </message>
    <message>
        <source>Remove Left-out Pictures</source>
        <translation>빠지는 그림 제거</translation>
    </message>
    <message>
        <source>As the Book&apos;s Options</source>
        <translation>책 설정 따르기</translation>
    </message>
    <message>
        <source>Cut Double Pages</source>
        <translation>양면 페이지 나누기</translation>
    </message>
    <message>
        <source>Keep Whole</source>
        <translation>나누지 않기</translation>
    </message>
    <message>
        <source>Auto Sort</source>
        <translation>자동 정렬</translation>
    </message>
    <message>
        <source>Open List</source>
        <translation>목록 열기</translation>
    </message>
</context>
<context>
    <name>ExportMessages</name>
    <message>
        <source>%1: %2</source>
        <translation>%1: %2</translation>
    </message>
    <message>
        <source>The file cannot be read.</source>
        <translation>파일을 읽을 수 없습니다.</translation>
    </message>
    <message>
        <source>The file is too large.</source>
        <translation>파일이 너무 큽니다.</translation>
    </message>
    <message>
        <source>The file is not a picture or is damaged.</source>
        <translation>그림 파일이 아니거나 손상되었습니다.</translation>
    </message>
    <message>
        <source>There is not enough memory.</source>
        <translation>메모리가 부족합니다.</translation>
    </message>
    <message>
        <source>%1 (%2)</source>
        <translation>%1 (%2)</translation>
    </message>
    <message>
        <source>Exporting the Flash movie failed.</source>
        <translation>Flash Movie 로 내보내기에 실패 했습니다.</translation>
    </message>
    <message>
        <source>part</source>
        <translation>파트</translation>
    </message>
    <message>
        <source>index</source>
        <translation>인덱스</translation>
    </message>
    <message>
        <source>Cannot create the folder to put the files in.</source>
        <translation>파일을 넣을 폴더를 만들 수 없습니다.</translation>
    </message>
    <message>
        <source>The program has no %1 template.</source>
        <translation>프로그램에 %1 템플릿이 없습니다.</translation>
    </message>
    <message>
        <source>The program&apos;s %1 template is damaged.</source>
        <translation>프로그램의 %1 템플릿이 손상되었습니다.</translation>
    </message>
    <message>
        <source>There is no picture that can be exported.</source>
        <translation>내보낼 수 있는 그림이 없습니다.</translation>
    </message>
    <message>
        <source>Skipped %1 pictures.</source>
        <translation>그림 %1개를 건너뛰었습니다.</translation>
    </message>
    <message>
        <source>The skipped pictures are not in the movies.</source>
        <translation>건너뛴 그림은 무비에 들어가지 않았습니다.</translation>
    </message>
    <message>
        <source>The parts folder held files that are not part movies; they were kept.</source>
        <translation>파트 폴더에 파트 무비가 아닌 파일이 있어 지우지 않고 남겨 두었습니다.</translation>
    </message>
</context>
<context>
    <name>ExportProgressDialog</name>
    <message>
        <source>Export Flash Movie</source>
        <translation>Flash 무비 내보내기</translation>
    </message>
    <message>
        <source>0% done</source>
        <translation>0% 완료</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>취소</translation>
    </message>
</context>
<context>
    <name>OptionsDialog</name>
    <message>
        <source>Options</source>
        <translation>설정</translation>
    </message>
    <message>
        <source>Picture conversion</source>
        <translation>그림 파일 변환</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>확인</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>취소</translation>
    </message>
    <message>
        <source>Split &amp;pages automatically</source>
        <translation>자동 페이지 나누기(&amp;P)</translation>
    </message>
    <message>
        <source>&amp;Left page first</source>
        <translation>왼쪽 페이지 우선(&amp;L)</translation>
    </message>
    <message>
        <source>&amp;Right page first</source>
        <translation>오른쪽 페이지 우선(&amp;R)</translation>
    </message>
    <message>
        <source>&amp;Scale automatically</source>
        <translation>자동 크기 조절(&amp;S)</translation>
    </message>
    <message>
        <source>Maximum &amp;width of a page:</source>
        <translation>한 페이지 최대 가로 길이(&amp;W):</translation>
    </message>
    <message>
        <source>Sort &amp;numbers by their value (page2 before page10)</source>
        <translation>숫자를 크기 순으로 정렬 (page2가 page10보다 먼저)(&amp;N)</translation>
    </message>
    <message>
        <source>Pages</source>
        <translation>페이지</translation>
    </message>
    <message>
        <source>&amp;Trim margins</source>
        <translation>여백 자르기(&amp;T)</translation>
    </message>
    <message>
        <source>Level the t&amp;one</source>
        <translation>명암 고르기(&amp;O)</translation>
    </message>
    <message>
        <source>&amp;Gamma:</source>
        <translation>감마(&amp;G):</translation>
    </message>
    <message>
        <source>Sharpen &amp;after scaling</source>
        <translation>크기 조절 뒤 선명하게(&amp;A)</translation>
    </message>
    <message>
        <source>JPEG &amp;quality:</source>
        <translation>JPEG 품질(&amp;Q):</translation>
    </message>
</context>
<context>
    <name>SendToPlayer</name>
    <message>
        <source>Sending the book to the player failed.</source>
        <translation>책을 플레이어로 보내지 못했습니다.</translation>
    </message>
    <message>
        <source>The book exported last cannot be read.</source>
        <translation>마지막으로 내보낸 책을 읽을 수 없습니다.</translation>
    </message>
    <message>
        <source>The player is full: there is no room for the book.</source>
        <translation>플레이어에 남은 공간이 없어 책을 넣을 수 없습니다.</translation>
    </message>
    <message>
        <source>The player is read-only: the book cannot be written to it.</source>
        <translation>플레이어가 읽기 전용이라 책을 쓸 수 없습니다.</translation>
    </message>
    <message>
        <source>Sending %1 to the player...</source>
        <translation>%1을(를) 플레이어로 보내는 중...</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>취소</translation>
    </message>
    <message>
        <source>Send to Player</source>
        <translation>플레이어로 보내기</translation>
    </message>
</context>
<context>
    <name>pagrin</name>
    <message>
        <source>Pagrin</source>
        <translation>Pagrin</translation>
    </message>
</context>
<context>
    <name>pagrin::AboutDialog</name>
    <message>
        <source>Copyright © %1 Pagrin contributors</source>
        <translation>Copyright © %1 Pagrin contributors</translation>
    </message>
    <message>
        <source>Turns scanned comic pages into Flash Lite movies for a pocket player with a 320 × 240 screen.</source>
        <translation>스캔한 만화 페이지를 320 × 240 화면의 휴대용 플레이어에서 볼 수 있는 Flash Lite 무비로 만듭니다.</translation>
    </message>
</context>
<context>
    <name>pagrin::BookFigures</name>
    <message>
        <source>Pictures: %1</source>
        <translation>그림: %1</translation>
    </message>
    <message>
        <source>Pages: counting… (%1 of %2 pictures)</source>
        <translation>쪽: 세는 중… (그림 %2장 중 %1장)</translation>
    </message>
    <message>
        <source>Pages: %1</source>
        <translation>쪽: %1</translation>
    </message>
    <message>
        <source>Part movies: %1</source>
        <translation>파트 무비: %1</translation>
    </message>
    <message>
        <source>About %1</source>
        <translation>약 %1</translation>
    </message>
    <message>
        <source>Left out: %1</source>
        <translation>빠지는 그림: %1</translation>
    </message>
</context>
<context>
    <name>pagrin::ClipListView</name>
    <message>
        <source>Drop pictures, folders or comic archives here</source>
        <translation>그림 파일, 폴더, 만화 압축 파일을 여기에 끌어다 놓으십시오</translation>
    </message>
    <message>
        <source>Some pages cannot be taken:</source>
        <translation>가져올 수 없는 페이지가 있습니다:</translation>
    </message>
    <message>
        <source>...and %1 more</source>
        <translation>...외 %1개</translation>
    </message>
    <message>
        <source>There are too many files in the list.</source>
        <translation>목록에 파일이 너무 많습니다.</translation>
    </message>
    <message>
        <source>Auto Sort is off: the list keeps the order it was saved in.</source>
        <translation>자동 정렬을 해제했습니다. 목록은 저장된 순서를 따릅니다.</translation>
    </message>
    <message>
        <source>Auto Sort is off: the list keeps the order you give it.</source>
        <translation>자동 정렬을 해제했습니다. 목록은 직접 정한 순서를 따릅니다.</translation>
    </message>
</context>
<context>
    <name>pagrin::ExportProgressDialog</name>
    <message>
        <source>%1% done</source>
        <translation>%1% 완료</translation>
    </message>
    <message>
        <source>Converting %1</source>
        <translation>%1 변환 중</translation>
    </message>
</context>
<context>
    <name>pagrin::FileDialogs</name>
    <message>
        <source>Bitmap files (*.bmp)</source>
        <translation>비트맵 파일 (*.bmp)</translation>
    </message>
    <message>
        <source>GIF (*.gif)</source>
        <translation>GIF (*.gif)</translation>
    </message>
    <message>
        <source>JPEG (*.jpg, *.jpeg)</source>
        <translation>JPEG (*.jpg, *.jpeg)</translation>
    </message>
    <message>
        <source>PCX (*.pcx)</source>
        <translation>PCX (*.pcx)</translation>
    </message>
    <message>
        <source>PNG (*.png)</source>
        <translation>PNG (*.png)</translation>
    </message>
    <message>
        <source>TGA (*.tga)</source>
        <translation>TGA (*.tga)</translation>
    </message>
    <message>
        <source>TIFF (*.tif, *.tiff)</source>
        <translation>TIFF (*.tif, *.tiff)</translation>
    </message>
    <message>
        <source>All picture files</source>
        <translation>모든 그림 파일</translation>
    </message>
    <message>
        <source>All files</source>
        <translation>모든 파일</translation>
    </message>
    <message>
        <source>Flash movie (*.swf)</source>
        <translation>Flash 무비 (*.swf)</translation>
    </message>
    <message>
        <source>Import</source>
        <translation>가져오기</translation>
    </message>
    <message>
        <source>Export</source>
        <translation>내보내기</translation>
    </message>
    <message>
        <source>WebP (*.webp)</source>
        <translation>WebP (*.webp)</translation>
    </message>
    <message>
        <source>AVIF (*.avif)</source>
        <translation>AVIF (*.avif)</translation>
    </message>
    <message>
        <source>JPEG XL (*.jxl)</source>
        <translation>JPEG XL (*.jxl)</translation>
    </message>
    <message>
        <source>HEIF (*.heic, *.heif)</source>
        <translation>HEIF (*.heic, *.heif)</translation>
    </message>
    <message>
        <source>Comic archives (*.cbz, *.zip, *.cbr, *.rar, *.cb7, *.7z, *.cbt, *.tar)</source>
        <translation>만화 압축 파일 (*.cbz, *.zip, *.cbr, *.rar, *.cb7, *.7z, *.cbt, *.tar)</translation>
    </message>
    <message>
        <source>PDF (*.pdf)</source>
        <translation>PDF (*.pdf)</translation>
    </message>
    <message>
        <source>Pagrin list (*.pagrinlist)</source>
        <translation>Pagrin 목록 (*.pagrinlist)</translation>
    </message>
    <message>
        <source>Import Folder</source>
        <translation>폴더 가져오기</translation>
    </message>
    <message>
        <source>Save List</source>
        <translation>목록 저장</translation>
    </message>
    <message>
        <source>Open List</source>
        <translation>목록 열기</translation>
    </message>
</context>
<context>
    <name>pagrin::MainWindow</name>
    <message>
        <source>Ready</source>
        <translation>준비</translation>
    </message>
    <message>
        <source>Pagrin</source>
        <translation>Pagrin</translation>
    </message>
    <message>
        <source>&amp;File</source>
        <translation>파일(&amp;F)</translation>
    </message>
    <message>
        <source>&amp;Import Pictures...</source>
        <translation>그림 파일 가져오기(&amp;I)</translation>
    </message>
    <message>
        <source>Imports picture files.</source>
        <translation>그림 파일을 가져 옵니다.</translation>
    </message>
    <message>
        <source>&amp;Export Flash Movie...</source>
        <translation>Flash 무비 내보내기(&amp;E)</translation>
    </message>
    <message>
        <source>Creates the Flash movie files.</source>
        <translation>Flash 무비 파일을 만듭니다.</translation>
    </message>
    <message>
        <source>E&amp;xit</source>
        <translation>끝내기(&amp;X)</translation>
    </message>
    <message>
        <source>Quits the application.</source>
        <translation>응용 프로그램을 끝냅니다.</translation>
    </message>
    <message>
        <source>&amp;Tools</source>
        <translation>도구(&amp;T)</translation>
    </message>
    <message>
        <source>Sort by &amp;Name</source>
        <translation>이름 순 정렬(&amp;N)</translation>
    </message>
    <message>
        <source>Sorts the list by name.</source>
        <translation>이름 순서로 정렬합니다.</translation>
    </message>
    <message>
        <source>&amp;Auto Sort</source>
        <translation>자동 정렬(&amp;A)</translation>
    </message>
    <message>
        <source>Turns automatic sorting on or off.</source>
        <translation>자동 정렬을 설정하거나 해제합니다.</translation>
    </message>
    <message>
        <source>&amp;Clear List</source>
        <translation>전체 목록 지우기(&amp;D)</translation>
    </message>
    <message>
        <source>Clears the whole list.</source>
        <translation>전체 목록을 지웁니다.</translation>
    </message>
    <message>
        <source>&amp;Options...</source>
        <translation>설정(&amp;O)...</translation>
    </message>
    <message>
        <source>Sets the options.</source>
        <translation>설정 사항들을 지정합니다.</translation>
    </message>
    <message>
        <source>&amp;Help</source>
        <translation>도움말(&amp;H)</translation>
    </message>
    <message>
        <source>&amp;About Pagrin...</source>
        <translation>Pagrin 정보(&amp;A)...</translation>
    </message>
    <message>
        <source>Shows the program&apos;s information, version number and copyright.</source>
        <translation>프로그램 정보, 버전 번호, 저작권을 표시합니다.</translation>
    </message>
    <message>
        <source>&amp;View</source>
        <translation>보기(&amp;V)</translation>
    </message>
    <message>
        <source>&amp;Preview</source>
        <translation>미리 보기(&amp;P)</translation>
    </message>
    <message>
        <source>Shows or hides the pages of the selected picture as the book holds them.</source>
        <translation>선택한 그림이 책에 들어갈 쪽 모양을 보이거나 숨깁니다.</translation>
    </message>
    <message>
        <source>Open &amp;Folder</source>
        <translation>폴더 열기(&amp;F)</translation>
    </message>
    <message>
        <source>Shows the folder of the book last exported in the file manager.</source>
        <translation>마지막으로 내보낸 책의 폴더를 파일 관리자에서 엽니다.</translation>
    </message>
    <message>
        <source>&amp;Edit</source>
        <translation>편집(&amp;E)</translation>
    </message>
    <message>
        <source>&amp;Undo</source>
        <translation>실행 취소(&amp;U)</translation>
    </message>
    <message>
        <source>Undoes the last change to the list.</source>
        <translation>목록의 마지막 변경을 취소합니다.</translation>
    </message>
    <message>
        <source>&amp;Redo</source>
        <translation>다시 실행(&amp;R)</translation>
    </message>
    <message>
        <source>Makes the change last undone again.</source>
        <translation>취소한 변경을 다시 실행합니다.</translation>
    </message>
    <message>
        <source>Re&amp;move</source>
        <translation>목록에서 제거(&amp;M)</translation>
    </message>
    <message>
        <source>Removes the selected pictures from the list.</source>
        <translation>선택한 그림 파일을 목록에서 제거합니다.</translation>
    </message>
    <message>
        <source>Select &amp;All</source>
        <translation>모두 선택(&amp;A)</translation>
    </message>
    <message>
        <source>Selects every picture of the list.</source>
        <translation>목록의 모든 그림 파일을 선택합니다.</translation>
    </message>
    <message>
        <source>Move U&amp;p</source>
        <translation>위로 이동(&amp;P)</translation>
    </message>
    <message>
        <source>Moves the selected pictures one line up.</source>
        <translation>선택한 그림 파일을 한 줄 위로 옮깁니다.</translation>
    </message>
    <message>
        <source>Move Do&amp;wn</source>
        <translation>아래로 이동(&amp;W)</translation>
    </message>
    <message>
        <source>Moves the selected pictures one line down.</source>
        <translation>선택한 그림 파일을 한 줄 아래로 옮깁니다.</translation>
    </message>
    <message>
        <source>Tool Bar</source>
        <translation>도구 모음</translation>
    </message>
    <message>
        <source>Undo %1</source>
        <translation>%1 실행 취소</translation>
    </message>
    <message>
        <source>Redo %1</source>
        <translation>%1 다시 실행</translation>
    </message>
    <message>
        <source>Saved %1 (pages: %2, part movies: %3)</source>
        <translation>%1에 저장했습니다 (페이지: %2, 파트 무비: %3)</translation>
    </message>
    <message>
        <source>The folder %1 could not be opened.</source>
        <translation>%1 폴더를 열 수 없습니다.</translation>
    </message>
    <message>
        <source>Cuts the double pages of the selected pictures in two, whatever the options say.</source>
        <translation>설정과 상관없이 선택한 그림의 양면 페이지를 둘로 나눕니다.</translation>
    </message>
    <message>
        <source>Keeps the selected pictures whole, whatever the options say.</source>
        <translation>설정과 상관없이 선택한 그림을 나누지 않습니다.</translation>
    </message>
    <message>
        <source>The selected pictures are cut as the options say.</source>
        <translation>선택한 그림을 설정에 따라 나눕니다.</translation>
    </message>
    <message>
        <source>Removes the pictures that the book leaves out from the list.</source>
        <translation>책에서 빠지는 그림을 목록에서 제거합니다.</translation>
    </message>
    <message>
        <source>Send to &amp;Player</source>
        <translation>플레이어로 보내기(&amp;P)</translation>
    </message>
    <message>
        <source>Copies the book exported last to the connected player.</source>
        <translation>마지막으로 내보낸 책을 연결된 플레이어에 복사합니다.</translation>
    </message>
    <message>
        <source>Sent %1 to the player</source>
        <translation>%1을(를) 플레이어로 보냈습니다</translation>
    </message>
    <message>
        <source>Import &amp;Folder...</source>
        <translation>폴더 가져오기…</translation>
    </message>
    <message>
        <source>Imports the pictures and books of a folder, as a drop of it does.</source>
        <translation>폴더의 그림과 책을, 폴더를 끌어다 놓을 때처럼 가져옵니다.</translation>
    </message>
    <message>
        <source>&amp;Open List...</source>
        <translation>목록 열기(&amp;O)...</translation>
    </message>
    <message>
        <source>Puts the pictures of a saved list in place of the list.</source>
        <translation>저장한 목록의 그림으로 지금 목록을 바꿉니다.</translation>
    </message>
    <message>
        <source>Open &amp;Recent</source>
        <translation>최근 목록(&amp;R)</translation>
    </message>
    <message>
        <source>&amp;Save List...</source>
        <translation>목록 저장(&amp;S)...</translation>
    </message>
    <message>
        <source>Writes the list to a file, to be opened again later.</source>
        <translation>목록을 파일로 저장해 나중에 다시 열 수 있게 합니다.</translation>
    </message>
    <message>
        <source>The list could not be saved to %1.</source>
        <translation>목록을 %1에 저장할 수 없습니다.</translation>
    </message>
    <message>
        <source>The list %1 cannot be read.</source>
        <translation>목록 %1을(를) 읽을 수 없습니다.</translation>
    </message>
    <message>
        <source>The list %1 was saved by a newer version of Pagrin.</source>
        <translation>목록 %1은(는) 더 새로운 버전의 Pagrin으로 저장되었습니다.</translation>
    </message>
    <message>
        <source>%1 is not a list of Pagrin.</source>
        <translation>%1은(는) Pagrin 목록이 아닙니다.</translation>
    </message>
    <message>
        <source>These pictures of the list are no longer there:</source>
        <translation>목록의 다음 그림이 더 이상 없습니다:</translation>
    </message>
    <message>
        <source>...and %1 more</source>
        <translation>...외 %1개</translation>
    </message>
    <message>
        <source>Line %1 of the list cannot be read.</source>
        <translation>목록의 %1번째 줄을 읽을 수 없습니다.</translation>
    </message>
</context>
<context>
    <name>pagrin::OptionsDialog</name>
    <message>
        <source>Please enter a whole number.</source>
        <translation>정수를 입력하십시오.</translation>
    </message>
    <message>
        <source>Please enter a whole number from %1 to %2.</source>
        <translation>%1에서 %2 사이의 정수를 입력하십시오.</translation>
    </message>
</context>
<context>
    <name>pagrin::PagePreviewer</name>
    <message>
        <source>A page of this picture cannot be decoded again.</source>
        <translation>이 그림의 쪽을 다시 풀 수 없습니다.</translation>
    </message>
</context>
<context>
    <name>pagrin::PreviewPane</name>
    <message>
        <source>Select a picture to see its pages as the player will show them.</source>
        <translation>그림을 선택하면 플레이어에 보일 쪽을 볼 수 있습니다.</translation>
    </message>
    <message>
        <source>Preparing the pages…</source>
        <translation>쪽을 만드는 중…</translation>
    </message>
    <message>
        <source>The book will leave this picture out: %1</source>
        <translation>이 그림은 책에서 빠집니다: %1</translation>
    </message>
    <message>
        <source>%1 × %2 pixels, JPEG %3 bytes</source>
        <translation>%1 × %2 픽셀, JPEG %3바이트</translation>
    </message>
    <message>
        <source>Page %1 of %2: %3</source>
        <translation>%2쪽 중 %1쪽: %3</translation>
    </message>
</context>
</TS>
