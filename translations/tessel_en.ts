<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="vi">
<context>
    <name>AboutDialog</name>
    <message>
        <source>Giới thiệu Tessel</source>
        <translation>About Tessel</translation>
    </message>
</context>
<context>
    <name>AnnotationToolbar</name>
    <message>
        <source>Bút (P)</source>
        <translation>Pen (P)</translation>
    </message>
    <message>
        <source>Bút dạ quang (H)</source>
        <translation>Highlighter (H)</translation>
    </message>
    <message>
        <source>Khung (R)</source>
        <translation>Box (R)</translation>
    </message>
    <message>
        <source>Khoanh tròn (O)</source>
        <translation>Ellipse (O)</translation>
    </message>
    <message>
        <source>Mũi tên (A)</source>
        <translation>Arrow (A)</translation>
    </message>
    <message>
        <source>Chữ (T)</source>
        <translation>Text (T)</translation>
    </message>
    <message>
        <source>Đánh số (N)</source>
        <translation>Numbered marker (N)</translation>
    </message>
    <message>
        <source>Làm mờ, che thông tin (B)</source>
        <translation>Pixelate, hide details (B)</translation>
    </message>
    <message>
        <source>Màu (%1)</source>
        <translation>Colour (%1)</translation>
    </message>
    <message>
        <source>Undo</source>
        <translation>Undo</translation>
    </message>
    <message>
        <source>Hoàn tác (Ctrl+Z)</source>
        <translation>Undo (Ctrl+Z)</translation>
    </message>
    <message>
        <source>Huỷ</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>Huỷ (Esc)</source>
        <translation>Cancel (Esc)</translation>
    </message>
    <message>
        <source>Copy ␣</source>
        <translation>Copy ␣</translation>
    </message>
    <message>
        <source>Copy vào clipboard + lưu nhanh (Space hoặc Ctrl+C)</source>
        <translation>Copy to the clipboard + quick save (Space or Ctrl+C)</translation>
    </message>
    <message>
        <source>Lưu… ↩</source>
        <translation>Save… ↩</translation>
    </message>
    <message>
        <source>Lưu với tên và thư mục tự chọn (Enter)</source>
        <translation>Save under a name and folder of your choice (Enter)</translation>
    </message>
    <message>
        <source>Màu tự chọn…</source>
        <translation>Custom colour…</translation>
    </message>
    <message>
        <source>Lấy màu từ ảnh (I)</source>
        <translation>Pick a colour from the picture (I)</translation>
    </message>
    <message>
        <source>Làm lại</source>
        <translation>Redo</translation>
    </message>
    <message>
        <source>Làm lại (Ctrl+Shift+Z hoặc Ctrl+Y)</source>
        <translation>Redo (Ctrl+Shift+Z or Ctrl+Y)</translation>
    </message>
    <message>
        <source>Nét nhỏ ([)</source>
        <translation>Thin stroke ([)</translation>
    </message>
    <message>
        <source>Nét vừa</source>
        <translation>Medium stroke</translation>
    </message>
    <message>
        <source>Nét lớn (])</source>
        <translation>Thick stroke (])</translation>
    </message>
    <message>
        <source>Ghim</source>
        <translation>Pin</translation>
    </message>
    <message>
        <source>Ghim ảnh lên màn hình (G)</source>
        <translation>Pin the picture on the screen (G)</translation>
    </message>
    <message>
        <source>Chọn, di chuyển, xoá nét đã vẽ (V)</source>
        <translation>Select, move, delete marks (V)</translation>
    </message>
    <message>
        <source>Đọc chữ</source>
        <translation>Read text</translation>
    </message>
    <message>
        <source>Đọc chữ và mã QR trong vùng chọn (D)</source>
        <translation>Read the text and QR codes in the selection (D)</translation>
    </message>
    <message>
        <source>Chụp cuộn</source>
        <translation>Scrolling capture</translation>
    </message>
    <message>
        <source>Cuộn trang trong vùng chọn và ghép thành một ảnh dài (S)</source>
        <translation>Scroll the page in the selection and stitch it into one long picture (S)</translation>
    </message>
    <message>
        <source>Đang đọc chữ… (Esc để huỷ)</source>
        <translation>Reading the text… (Esc cancels)</translation>
    </message>
    <message>
        <source>Enter: xong · Shift+Enter: xuống dòng · Esc: bỏ ghi chú</source>
        <translation>Enter: done · Shift+Enter: new line · Esc: drop the note</translation>
    </message>
    <message>
        <source>Lưu ␣</source>
        <translation>Save ␣</translation>
    </message>
    <message>
        <source>Copy vào clipboard (Space hoặc Ctrl+C)</source>
        <translation>Copy to the clipboard (Space or Ctrl+C)</translation>
    </message>
    <message>
        <source>Lưu nhanh vào thư mục, clipboard giữ nguyên (Space hoặc Ctrl+C)</source>
        <translation>Quick save to the folder, the clipboard left as it is (Space or Ctrl+C)</translation>
    </message>
</context>
<context>
    <name>AppDelegate</name>
    <message>
        <source>Tessel</source>
        <translation>Tessel</translation>
    </message>
    <message>
        <source>Không mở được thư mục %1.</source>
        <translation>The folder %1 could not be opened.</translation>
    </message>
    <message>
        <source>Không có trình quản lý tệp nào nhận mở thư mục này. Cài một trình quản lý tệp, hoặc mở thư mục bằng tay.</source>
        <translation>No file manager took the folder. Install a file manager, or open the folder yourself.</translation>
    </message>
    <message>
        <source>Không chụp được gì.</source>
        <translation>Nothing could be captured.</translation>
    </message>
    <message>
        <source>Ảnh dài đã ở clipboard nhưng chưa lưu được: %1.</source>
        <translation>The long picture is on the clipboard but could not be saved: %1.</translation>
    </message>
    <message>
        <source>Tessel chưa chụp được ảnh.</source>
        <translation>Tessel could not take the picture.</translation>
    </message>
    <message>
        <source>Không mở được %1.</source>
        <translation>Could not open %1.</translation>
    </message>
    <message>
        <source>Không có chương trình nào nhận mở loại tệp này.</source>
        <translation>No program took this kind of file.</translation>
    </message>
    <message>
        <source>Bộ nhớ tạm không có ảnh nào.</source>
        <translation>The clipboard holds no picture.</translation>
    </message>
    <message>
        <source>Sao chép một ảnh (hoặc chụp màn hình) rồi chọn lại mục này.</source>
        <translation>Copy a picture (or take a screenshot), then choose this item again.</translation>
    </message>
    <message>
        <source>Không đọc được %1.</source>
        <translation>Could not read %1.</translation>
    </message>
    <message>
        <source>Không chụp được một cửa sổ trên desktop này: desktop không cho biết các cửa sổ đang mở, cũng không cho chọn một cửa sổ. Hãy chụp một vùng.</source>
        <translation>A window cannot be captured on this desktop: it neither tells which windows are open nor lets you choose one. Capture a region instead.</translation>
    </message>
    <message>
        <source>Desktop không đưa ảnh của cửa sổ đã chọn.</source>
        <translation>The desktop gave no picture of the chosen window.</translation>
    </message>
    <message>
        <source>Không mở được ảnh của cửa sổ đã chọn.</source>
        <translation>The picture of the chosen window could not be opened.</translation>
    </message>
    <message>
        <source>Cửa sổ đã chụp</source>
        <translation>Captured window</translation>
    </message>
    <message>
        <source>Không đọc được ảnh trong bộ nhớ tạm.</source>
        <translation>The picture on the clipboard could not be read.</translation>
    </message>
    <message>
        <source>Trên desktop này Tessel đọc bộ nhớ tạm bằng wl-paste: hãy cài gói wl-clipboard.</source>
        <translation>On this desktop Tessel reads the clipboard with wl-paste: install the wl-clipboard package.</translation>
    </message>
</context>
<context>
    <name>Brand</name>
    <message>
        <source>Điều khoản (EULA)</source>
        <translation>Terms (EULA)</translation>
    </message>
    <message>
        <source>Quyền riêng tư</source>
        <translation>Privacy</translation>
    </message>
</context>
<context>
    <name>CanvasView</name>
    <message>
        <source>Ghi chú, Enter để xong</source>
        <translation>Note, Enter when done</translation>
    </message>
</context>
<context>
    <name>DonateView</name>
    <message>
        <source>Ủng hộ Darvik</source>
        <translation>Support Darvik</translation>
    </message>
    <message>
        <source>Quét bằng app ngân hàng bất kỳ · tối thiểu %1</source>
        <translation>Scan with any banking app · at least %1</translation>
    </message>
    <message>
        <source>Số khác, ví dụ 150000</source>
        <translation>Another amount, e.g. 150000</translation>
    </message>
    <message>
        <source>Chép số tài khoản</source>
        <translation>Copy the account number</translation>
    </message>
    <message>
        <source>Mở cửa sổ ủng hộ…</source>
        <translation>Open the support window…</translation>
    </message>
</context>
<context>
    <name>DonateWindowController</name>
    <message>
        <source>Ủng hộ Darvik</source>
        <translation>Support Darvik</translation>
    </message>
    <message>
        <source>Cảm ơn bạn đã dùng Tessel. Mỗi ly cafe giúp Darvik giữ các công cụ Orvane nhẹ, nhanh và cập nhật đều.</source>
        <translation>Thank you for using Tessel. Every coffee helps Darvik keep the Orvane tools light, fast and up to date.</translation>
    </message>
</context>
<context>
    <name>GuidePainter</name>
    <message>
        <source>Kéo để chọn vùng · Esc: thoát · Space: copy + lưu nhanh · Enter: lưu…</source>
        <translation>Drag to choose a region · Esc: leave · Space: copy + quick save · Enter: save…</translation>
    </message>
    <message>
        <source>Kéo để chọn vùng · W: chọn cửa sổ · Esc: thoát · Space: copy + lưu nhanh · Enter: lưu…</source>
        <translation>Drag to choose a region · W: choose a window · Esc: leave · Space: copy + quick save · Enter: save…</translation>
    </message>
    <message>
        <source>Kéo để chọn vùng · W: chọn cửa sổ · Esc: thoát · Space: copy · Enter: lưu…</source>
        <translation>Drag to choose a region · W: choose a window · Esc: leave · Space: copy · Enter: save…</translation>
    </message>
    <message>
        <source>Kéo để chọn vùng · Esc: thoát · Space: copy · Enter: lưu…</source>
        <translation>Drag to choose a region · Esc: leave · Space: copy · Enter: save…</translation>
    </message>
    <message>
        <source>Kéo để chọn vùng · W: chọn cửa sổ · Esc: thoát · Space: lưu nhanh · Enter: lưu…</source>
        <translation>Drag to choose a region · W: choose a window · Esc: leave · Space: quick save · Enter: save…</translation>
    </message>
    <message>
        <source>Kéo để chọn vùng · Esc: thoát · Space: lưu nhanh · Enter: lưu…</source>
        <translation>Drag to choose a region · Esc: leave · Space: quick save · Enter: save…</translation>
    </message>
</context>
<context>
    <name>Legal</name>
    <message>
        <source>Tessel có Điều khoản sử dụng (EULA) và Chính sách quyền riêng tư, phiên bản %1, hiệu lực từ %2. Bạn đọc bản đầy đủ tại %3.</source>
        <translation>Tessel has Terms of Use (EULA) and a Privacy Policy, version %1, in effect from %2. Read them in full at %3.</translation>
    </message>
</context>
<context>
    <name>LegalNoticeDialog</name>
    <message>
        <source>Tessel · Điều khoản mới</source>
        <translation>Tessel · New terms</translation>
    </message>
    <message>
        <source>Điều khoản mới</source>
        <translation>New terms</translation>
    </message>
    <message>
        <source>Điều khoản sử dụng (EULA)</source>
        <translation>Terms of Use (EULA)</translation>
    </message>
    <message>
        <source>Quyền riêng tư</source>
        <translation>Privacy</translation>
    </message>
    <message>
        <source>Đã hiểu</source>
        <translation>Got it</translation>
    </message>
    <message>
        <source>%1, mở %2 trong trình duyệt</source>
        <translation>%1, opens %2 in the browser</translation>
    </message>
</context>
<context>
    <name>ManualBinding</name>
    <message>
        <source>Thêm dòng này vào ~/.config/sway/config, rồi nạp lại sway (swaymsg reload):</source>
        <translation>Add this line to ~/.config/sway/config, then reload sway (swaymsg reload):</translation>
    </message>
    <message>
        <source>Mở Cài đặt → Bàn phím → Xem và tuỳ chỉnh phím tắt → Phím tắt tự tạo, bấm +, đặt lệnh là lệnh dưới đây và phím tắt là %1:</source>
        <translation>Open Settings → Keyboard → View and Customize Shortcuts → Custom Shortcuts, press +, set the command below as the command and %1 as the shortcut:</translation>
    </message>
    <message>
        <source>Trong Cài đặt hệ thống của KDE Plasma, mở Phím tắt → Thêm mới → Lệnh hoặc tập lệnh, đặt lệnh là lệnh dưới đây và phím tắt là %1:</source>
        <translation>In KDE Plasma's System Settings, open Shortcuts → Add New → Command or Script, set the command below as the command and %1 as the shortcut:</translation>
    </message>
    <message>
        <source>Trong phần phím tắt của desktop, gán lệnh dưới đây cho %1:</source>
        <translation>In the desktop's shortcut settings, bind the command below to %1:</translation>
    </message>
</context>
<context>
    <name>PermissionAlert</name>
    <message>
        <source>Tessel không chụp được màn hình</source>
        <translation>Tessel could not capture the screen</translation>
    </message>
    <message>
        <source>Cho phép Tessel chụp màn hình trong phần quyền riêng tư (chia sẻ màn hình) của cài đặt màn hình nền, rồi mở lại Tessel.</source>
        <translation>Allow Tessel to capture the screen in the privacy (screen sharing) part of your desktop's settings, then start Tessel again.</translation>
    </message>
    <message>
        <source>Mở cài đặt quyền riêng tư</source>
        <translation>Open privacy settings</translation>
    </message>
    <message>
        <source>Để sau</source>
        <translation>Later</translation>
    </message>
    <message>
        <source>Mở thư mục nhật ký</source>
        <translation>Open the log folder</translation>
    </message>
    <message>
        <source>Sao chép lệnh</source>
        <translation>Copy the command</translation>
    </message>
    <message>
        <source>Đóng</source>
        <translation>Close</translation>
    </message>
</context>
<context>
    <name>LongCapture</name>
    <message>
        <source>Cửa sổ đang chụp đã đóng; ảnh giữ phần đã chụp được.</source>
        <translation>The window being captured closed; the picture keeps what was captured.</translation>
    </message>
    <message>
        <source>Không chụp được màn hình; ảnh giữ phần đã chụp được.</source>
        <translation>The screen could not be grabbed; the picture keeps what was captured.</translation>
    </message>
    <message>
        <source>Ảnh đã cao %1 điểm ảnh, mức tối đa; ảnh giữ phần đã chụp được.</source>
        <translation>The picture reached %1 pixels, the most it may be; it keeps what was captured.</translation>
    </message>
    <message>
        <source>Trang trong vùng chọn thay đổi liên tục (video, hình động?) nên không ghép tiếp được; ảnh giữ phần đã chụp được.</source>
        <translation>The page in the selection keeps changing (a video, an animation?), so nothing more could be stitched; the picture keeps what was captured.</translation>
    </message>
    <message>
        <source>Không cuộn được trang; ảnh giữ phần đã chụp được.</source>
        <translation>The page could not be scrolled; the picture keeps what was captured.</translation>
    </message>
    <message>
        <source>Desktop này chụp mỗi màn hình mất %1 ms: quá chậm để theo kịp trang cuộn trong vùng cao %2 điểm ảnh, nên không chụp cuộn được ở đây. Một vùng chọn cao hơn thì có thể chụp được.</source>
        <translation>This desktop takes %1 ms for each screenshot: too slow to follow a page scrolling in a region %2 pixels tall, so a long capture is not possible here. A taller region may work.</translation>
    </message>
    <message>
        <source>Trang trong vùng chọn thay đổi liên tục, hoặc được cuộn nhanh hơn mức Tessel theo kịp, nên không ghép tiếp được; ảnh giữ phần đã chụp được.</source>
        <translation>The page in the selection keeps changing, or was scrolled faster than Tessel can follow, so nothing more could be stitched; the picture keeps what was captured.</translation>
    </message>
    <message>
        <source>Trang trong vùng chọn không cuộn nên ảnh chỉ có một màn hình.</source>
        <translation>The page in the selection did not scroll, so the picture holds one screen.</translation>
    </message>
</context>
<context>
    <name>OverlayController</name>
    <message>
        <source>Đang cuộn… (Esc hoặc Space để dừng)</source>
        <translation>Scrolling… (Esc or Space stops)</translation>
    </message>
    <message>
        <source>Ảnh chụp cuộn</source>
        <translation>Scrolling capture</translation>
    </message>
</context>
<context>
    <name>PinWindow</name>
    <message>
        <source>Ảnh ghim</source>
        <translation>Pinned picture</translation>
    </message>
</context>
<context>
    <name>PortalHotKeyGrabber</name>
    <message>
        <source>Chụp một vùng màn hình</source>
        <translation>Capture a region</translation>
    </message>
</context>
<context>
    <name>PreferencesAlert</name>
    <message>
        <source>Tessel không đọc được tệp cài đặt %1, nên đang dùng cài đặt mặc định (thư mục lưu ảnh, phím tắt…). Hãy kiểm tra quyền đọc và ghi của tệp này.</source>
        <translation>Tessel could not read its settings file %1, so it is using the default settings (the quick-save folder, the shortcut…). Check that the file can be read and written.</translation>
    </message>
    <message>
        <source>Tessel không ghi được tệp cài đặt %1. Những thay đổi cài đặt trong lần chạy này sẽ mất khi thoát Tessel. Hãy kiểm tra quyền ghi của tệp và thư mục chứa nó.</source>
        <translation>Tessel could not write its settings file %1. Changes to the settings made in this run will be lost when Tessel quits. Check that the file and its folder can be written.</translation>
    </message>
</context>
<context>
    <name>SaveDialog</name>
    <message>
        <source>Tessel lưu ảnh dạng %1: tệp sẽ có tên “%2”.</source>
        <translation>Tessel saves the picture as %1: the file will be named “%2”.</translation>
    </message>
    <message>
        <source>Đã có tệp “%1” trong thư mục này; lưu sẽ thay tệp đó.</source>
        <translation>There is already a file “%1” in this folder; saving replaces it.</translation>
    </message>
    <message>
        <source>Tên đã gõ không có đuôi của ảnh (.png, .jpg, .jpeg, .webp), nên “.%1” được thêm vào.</source>
        <translation>The name typed has no picture extension (.png, .jpg, .jpeg, .webp), so “.%1” is added.</translation>
    </message>
    <message>
        <source>Lưu thành %1</source>
        <translation>Save as %1</translation>
    </message>
    <message>
        <source>Đặt tên khác</source>
        <translation>Choose another name</translation>
    </message>
</context>
<context>
    <name>SaveFailureNote</name>
    <message>
        <source>%1 là liên kết tới %2, nơi không tồn tại</source>
        <translation>%1 is a link to %2, which does not exist</translation>
    </message>
    <message>
        <source>%1 là liên kết vòng, trỏ mãi về chính nó</source>
        <translation>%1 is a link that leads back to itself</translation>
    </message>
    <message>
        <source>%1 là một tệp, không phải thư mục</source>
        <translation>%1 is a file, not a folder</translation>
    </message>
    <message>
        <source>%1 nằm trên ổ chỉ đọc</source>
        <translation>%1 is on a read-only disk</translation>
    </message>
    <message>
        <source>ổ chứa %1 đã đầy</source>
        <translation>the disk holding %1 is full</translation>
    </message>
    <message>
        <source>không có quyền ghi vào %1</source>
        <translation>no permission to write to %1</translation>
    </message>
    <message>
        <source>không ghi được vào %1 (%2)</source>
        <translation>could not write to %1 (%2)</translation>
    </message>
    <message>
        <source>Chưa lưu được ảnh: %1. Ảnh đã ở clipboard; Enter để lưu chỗ khác.</source>
        <translation>Not saved: %1. The picture is on the clipboard; Enter saves it elsewhere.</translation>
    </message>
    <message>
        <source>Chưa lưu được ảnh: %1. Enter để lưu chỗ khác.</source>
        <translation>Not saved: %1. Enter saves it elsewhere.</translation>
    </message>
</context>
<context>
    <name>SaveNotifier</name>
    <message>
        <source>Mở thư mục</source>
        <translation>Open folder</translation>
    </message>
    <message>
        <source>Đã lưu ảnh</source>
        <translation>Picture saved</translation>
    </message>
</context>
<context>
    <name>SettingsWindow</name>
    <message>
        <source>Tessel · Cài đặt nâng cao</source>
        <translation>Tessel · Advanced settings</translation>
    </message>
    <message>
        <source>1 phát chụp, khoanh và dán</source>
        <translation>One shot: capture, mark up, paste</translation>
    </message>
    <message>
        <source>Chụp một vùng màn hình, khoanh và ghi chú ngay tại chỗ, rồi dán thẳng vào chat, email hay tài liệu. Chạy offline, nhẹ, không cần cửa sổ phụ.</source>
        <translation>Capture a region of the screen, mark it up in place, then paste it straight into a chat, an email or a document. Works offline, light, no extra windows.</translation>
    </message>
    <message>
        <source>Cài đặt</source>
        <translation>Settings</translation>
    </message>
    <message>
        <source>Phím chụp</source>
        <translation>Capture key</translation>
    </message>
    <message>
        <source>Lưu nhanh (Space) vào</source>
        <translation>Quick save (Space) to</translation>
    </message>
    <message>
        <source>Chọn…</source>
        <translation>Choose…</translation>
    </message>
    <message>
        <source>Mở</source>
        <translation>Open</translation>
    </message>
    <message>
        <source>Mở Tessel khi đăng nhập</source>
        <translation>Open Tessel at login</translation>
    </message>
    <message>
        <source>Thông báo khi đã lưu ảnh</source>
        <translation>Notify me after each save</translation>
    </message>
    <message>
        <source>Hướng dẫn nhanh</source>
        <translation>Quick guide</translation>
    </message>
    <message>
        <source>Liên kết</source>
        <translation>Links</translation>
    </message>
    <message>
        <source>Trang Tessel</source>
        <translation>Tessel's page</translation>
    </message>
    <message>
        <source>Ủng hộ Darvik</source>
        <translation>Support Darvik</translation>
    </message>
    <message>
        <source>Các công cụ Orvane · </source>
        <translation>Orvane tools · </translation>
    </message>
    <message>
        <source>Darvik · </source>
        <translation>Darvik · </translation>
    </message>
    <message>
        <source>Góp ý, báo lỗi</source>
        <translation>Feedback, bug reports</translation>
    </message>
    <message>
        <source>Điều khoản sử dụng (EULA)</source>
        <translation>Terms of Use (EULA)</translation>
    </message>
    <message>
        <source>Quyền riêng tư</source>
        <translation>Privacy</translation>
    </message>
    <message>
        <source>Phiên bản %1</source>
        <translation>Version %1</translation>
    </message>
    <message>
        <source>1. Bấm phím chụp, kéo chọn vùng. Click không kéo hoặc Esc để huỷ.
2. Chỉnh vùng: kéo 4 góc hoặc 4 cạnh, giữ Ctrl rồi kéo bên trong để dời cả vùng. Mũi tên dời 1px (Shift 10px), Alt + mũi tên đổi kích thước.
3. Ghi chú: A mũi tên · R khung · O khoanh tròn · P bút · H dạ quang · T chữ · N đánh số · B làm mờ. Phím 1–6 đổi màu, Ctrl+Z hoàn tác.
4. Space hoặc Ctrl+C: copy vào clipboard và lưu nhanh. Enter: lưu với tên và thư mục tự chọn. Sau đó Ctrl+V để dán.</source>
        <translation>1. Press the capture key and drag out a region. A click without dragging, or Esc, cancels.
2. Adjust the region: drag its 4 corners or 4 edges; hold Ctrl and drag inside to move the whole region. Arrow keys move it 1px (Shift: 10px), Alt + arrow keys resize it.
3. Mark up: A arrow · R box · O ellipse · P pen · H highlighter · T text · N numbered marker · B pixelate. Keys 1–6 change the colour, Ctrl+Z undoes.
4. Space or Ctrl+C: copy to the clipboard and quick save. Enter: save under a name and folder of your choice. Then Ctrl+V to paste.</translation>
    </message>
    <message>
        <source>  %1  ·  Đổi…</source>
        <translation>  %1  ·  Change…</translation>
    </message>
    <message>
        <source>Chọn thư mục</source>
        <translation>Choose folder</translation>
    </message>
    <message>
        <source>Tên tệp</source>
        <translation>File name</translation>
    </message>
    <message>
        <source>Định dạng</source>
        <translation>Format</translation>
    </message>
    <message>
        <source>Chất lượng </source>
        <translation>Quality </translation>
    </message>
    <message>
        <source>Phím Space</source>
        <translation>Space key</translation>
    </message>
    <message>
        <source>Copy và lưu nhanh</source>
        <translation>Copy and quick save</translation>
    </message>
    <message>
        <source>Chỉ copy vào clipboard</source>
        <translation>Copy to the clipboard only</translation>
    </message>
    <message>
        <source>Chỉ lưu nhanh vào thư mục</source>
        <translation>Quick save to the folder only</translation>
    </message>
    <message>
        <source>Tên tệp không được để trống.</source>
        <translation>The file name cannot be empty.</translation>
    </message>
    <message>
        <source>Tên tệp không được chứa dấu “/”: thư mục lưu chọn ở trên.</source>
        <translation>The file name cannot contain “/”: choose the folder above.</translation>
    </message>
    <message>
        <source>Tên tệp không được là “.” hay bắt đầu bằng “..”.</source>
        <translation>The file name cannot be “.” or begin with “..”.</translation>
    </message>
    <message>
        <source>Tên tệp không được chứa ký tự điều khiển (tab, xuống dòng…).</source>
        <translation>The file name cannot contain control characters (tab, line break…).</translation>
    </message>
    <message>
        <source>Sau “%” chỉ được là Y, y, m, d, H, M, S, n hoặc % (xem hướng dẫn bên dưới ô).</source>
        <translation>After “%” only Y, y, m, d, H, M, S, n or % may follow (see the help below the field).</translation>
    </message>
    <message>
        <source>%Y năm (2025), %y năm (25), %m tháng, %d ngày, %H giờ, %M phút, %S giây, %n số đếm tăng dần, %% dấu %. Đuôi tệp theo định dạng; trùng tên thì thêm -2, -3…</source>
        <translation>%Y year (2025), %y year (25), %m month, %d day, %H hour, %M minute, %S second, %n a counter that goes up, %% a percent sign. The extension follows the format; a name already taken gets -2, -3…</translation>
    </message>
    <message>
        <source>1. Bấm phím chụp, kéo chọn vùng. Click không kéo hoặc Esc để huỷ.
2. Chỉnh vùng: kéo 4 góc hoặc 4 cạnh, giữ Ctrl rồi kéo bên trong để dời cả vùng. Mũi tên dời 1px (Shift 10px), Alt + mũi tên đổi kích thước.
3. Ghi chú: A mũi tên · R khung · O khoanh tròn · P bút · H dạ quang · T chữ · N đánh số · B làm mờ. Phím 1–6 đổi màu, Ctrl+Z hoàn tác.
4. Space hoặc Ctrl+C: copy vào clipboard. Enter: lưu với tên và thư mục tự chọn. Sau đó Ctrl+V để dán.</source>
        <translation>1. Press the capture key and drag out a region. A click without dragging, or Esc, cancels.
2. Adjust the region: drag its 4 corners or 4 edges; hold Ctrl and drag inside to move the whole region. Arrow keys move it 1px (Shift: 10px), Alt + arrow keys resize it.
3. Mark up: A arrow · R box · O ellipse · P pen · H highlighter · T text · N numbered marker · B pixelate. Keys 1–6 change the colour, Ctrl+Z undoes.
4. Space or Ctrl+C: copy to the clipboard. Enter: save under a name and folder of your choice. Then Ctrl+V to paste.</translation>
    </message>
    <message>
        <source>1. Bấm phím chụp, kéo chọn vùng. Click không kéo hoặc Esc để huỷ.
2. Chỉnh vùng: kéo 4 góc hoặc 4 cạnh, giữ Ctrl rồi kéo bên trong để dời cả vùng. Mũi tên dời 1px (Shift 10px), Alt + mũi tên đổi kích thước.
3. Ghi chú: A mũi tên · R khung · O khoanh tròn · P bút · H dạ quang · T chữ · N đánh số · B làm mờ. Phím 1–6 đổi màu, Ctrl+Z hoàn tác.
4. Space hoặc Ctrl+C: lưu nhanh vào thư mục, clipboard giữ nguyên. Enter: copy và lưu với tên và thư mục tự chọn.</source>
        <translation>1. Press the capture key and drag out a region. A click without dragging, or Esc, cancels.
2. Adjust the region: drag its 4 corners or 4 edges; hold Ctrl and drag inside to move the whole region. Arrow keys move it 1px (Shift: 10px), Alt + arrow keys resize it.
3. Mark up: A arrow · R box · O ellipse · P pen · H highlighter · T text · N numbered marker · B pixelate. Keys 1–6 change the colour, Ctrl+Z undoes.
4. Space or Ctrl+C: quick save to the folder, the clipboard left as it is. Enter: copy and save under a name and folder of your choice.</translation>
    </message>
    <message>
        <source>WebP không ghi được trên máy này (thiếu gói qt6-image-formats-plugins); chọn WebP thì ảnh được lưu dạng PNG.</source>
        <translation>WebP cannot be written on this machine (the qt6-image-formats-plugins package is missing); with WebP chosen, pictures are saved as PNG.</translation>
    </message>
</context>
<context>
    <name>Shortcut</name>
    <message>
        <source>Đây là phím chụp màn hình của hệ thống. Nên giữ nó cho hệ thống để tránh xung đột.</source>
        <translation>This is the system's screenshot key. Keep it for the system to avoid conflicts.</translation>
    </message>
    <message>
        <source>Cần ít nhất 2 phím bổ trợ, trong đó có Ctrl hoặc Super.</source>
        <translation>Use at least 2 modifier keys, one of them Ctrl or Super.</translation>
    </message>
</context>
<context>
    <name>ShortcutWindowController</name>
    <message>
        <source>Bấm tổ hợp phím mới… (Esc để huỷ)</source>
        <translation>Press the new key combination… (Esc cancels)</translation>
    </message>
    <message>
        <source>%1 đang được ứng dụng khác dùng. Chọn tổ hợp khác.</source>
        <translation>%1 is in use by another program. Choose another combination.</translation>
    </message>
    <message>
        <source>Tessel · Phím tắt</source>
        <translation>Tessel · Shortcut</translation>
    </message>
    <message>
        <source>Phím tắt chụp màn hình</source>
        <translation>Screen capture shortcut</translation>
    </message>
    <message>
        <source>Về mặc định (%1)</source>
        <translation>Back to the default (%1)</translation>
    </message>
    <message>
        <source>Khuyến nghị: không dùng phím chụp có sẵn của màn hình nền (Print, Shift+Print, Alt+Print). Giữ chúng cho màn hình nền để không bị chụp hai lần hay lỗi phím.</source>
        <translation>Recommended: do not use your desktop's own screenshot keys (Print, Shift+Print, Alt+Print). Keep them for the desktop, so nothing is captured twice and no key misfires.</translation>
    </message>
    <message>
        <source>  %1  ·  Đổi…</source>
        <translation>  %1  ·  Change…</translation>
    </message>
    <message>
        <source>Đã đổi phím tắt thành %1.</source>
        <translation>The shortcut is now %1.</translation>
    </message>
    <message>
        <source>Đã về mặc định %1.</source>
        <translation>Back to the default, %1.</translation>
    </message>
    <message>
        <source>Phím tắt toàn hệ thống không thể dùng trên desktop này. </source>
        <translation>Global shortcuts are not possible on this desktop. </translation>
    </message>
    <message>
        <source>Sao chép lệnh</source>
        <translation>Copy the command</translation>
    </message>
</context>
<context>
    <name>TrayMenu</name>
    <message>
        <source>Dừng chụp cuộn (ảnh cao %1 điểm ảnh)</source>
        <translation>Stop the long capture (picture %1 pixels tall)</translation>
    </message>
    <message>
        <source>Tessel đang chụp cuộn: ảnh cao %1 điểm ảnh. Bấm vào biểu tượng để dừng.</source>
        <translation>Tessel is taking a long capture: the picture is %1 pixels tall. Click the icon to stop it.</translation>
    </message>
    <message>
        <source>Chụp và ghi chú</source>
        <translation>Capture and annotate</translation>
    </message>
    <message>
        <source>Mở thư mục ảnh đã lưu</source>
        <translation>Open the saved pictures folder</translation>
    </message>
    <message>
        <source>Ủng hộ Darvik</source>
        <translation>Support Darvik</translation>
    </message>
    <message>
        <source>Giới thiệu Tessel</source>
        <translation>About Tessel</translation>
    </message>
    <message>
        <source>Phím tắt…</source>
        <translation>Shortcut…</translation>
    </message>
    <message>
        <source>Cài đặt nâng cao…</source>
        <translation>Advanced settings…</translation>
    </message>
    <message>
        <source>Mở khi đăng nhập</source>
        <translation>Open at login</translation>
    </message>
    <message>
        <source>Thoát</source>
        <translation>Quit</translation>
    </message>
    <message>
        <source>Chụp và ghi chú  (%1 bị app khác dùng, vào Phím tắt…)</source>
        <translation>Capture and annotate  (%1 is taken by another program, see Shortcut…)</translation>
    </message>
    <message>
        <source>Chụp và ghi chú  (%1)</source>
        <translation>Capture and annotate  (%1)</translation>
    </message>
    <message>
        <source>Chụp và ghi chú  (desktop này không cho đặt phím tắt, vào Phím tắt…)</source>
        <translation>Capture and annotate  (this desktop allows no shortcut, see Shortcut…)</translation>
    </message>
    <message>
        <source>Chụp sau…</source>
        <translation>Capture in…</translation>
    </message>
    <message>
        <source>%1 giây</source>
        <translation>%1 s</translation>
    </message>
    <message>
        <source>Hủy chụp hẹn giờ</source>
        <translation>Cancel delayed capture</translation>
    </message>
    <message>
        <source>Hủy chụp hẹn giờ (còn %1 giây)</source>
        <translation>Cancel delayed capture (%1 s left)</translation>
    </message>
    <message>
        <source>Tessel — chụp sau %1 giây</source>
        <translation>Tessel — capture in %1 s</translation>
    </message>
    <message>
        <source>Ghi chú lên ảnh trong bộ nhớ tạm</source>
        <translation>Edit the picture on the clipboard</translation>
    </message>
    <message>
        <source>Ảnh đã lưu gần đây</source>
        <translation>Recent captures</translation>
    </message>
    <message>
        <source>Mở</source>
        <translation>Open</translation>
    </message>
    <message>
        <source>Sao chép lại</source>
        <translation>Copy again</translation>
    </message>
    <message>
        <source>Mở thư mục chứa ảnh</source>
        <translation>Show in folder</translation>
    </message>
    <message>
        <source>Chưa có ảnh nào</source>
        <translation>No pictures yet</translation>
    </message>
    <message>
        <source>Xoá danh sách</source>
        <translation>Clear list</translation>
    </message>
</context>
<context>
    <name>TextResultPanel</name>
    <message>
        <source>Thiếu dữ liệu ngôn ngữ: cài gói %1 để đọc đủ các ngôn ngữ.</source>
        <translation>Language data missing: install the package %1 to read every language.</translation>
    </message>
    <message>
        <source>Không tìm thấy chữ hay mã nào trong vùng chọn.</source>
        <translation>No text or code found in the selection.</translation>
    </message>
    <message>
        <source>Chưa cài dữ liệu ngôn ngữ để đọc chữ: hãy cài gói %1.</source>
        <translation>No language data for reading text is installed: install the package %1.</translation>
    </message>
    <message>
        <source>Không đọc được ảnh của vùng chọn.</source>
        <translation>The picture of the selection could not be read.</translation>
    </message>
    <message>
        <source>Vùng chọn quá lớn để đọc chữ.</source>
        <translation>The selection is too large to read text from.</translation>
    </message>
    <message>
        <source>Đã huỷ việc đọc chữ.</source>
        <translation>Reading the text was cancelled.</translation>
    </message>
    <message>
        <source>Không khởi động được bộ đọc chữ (Tesseract).</source>
        <translation>The text reader (Tesseract) could not be started.</translation>
    </message>
    <message>
        <source>Không đọc được chữ: mô-đun đọc chữ %1 của Tessel bị thiếu hoặc hỏng. Hãy cài lại Tessel.</source>
        <translation>Text reading is unavailable: Tessel&apos;s text reading module %1 is missing or broken. Reinstall Tessel.</translation>
    </message>
    <message>
        <source>Mã trong vùng chọn</source>
        <translation>Codes in the selection</translation>
    </message>
    <message>
        <source>Quay lại</source>
        <translation>Back</translation>
    </message>
    <message>
        <source>Trở lại vùng chọn, các nét vẽ vẫn còn</source>
        <translation>Back to the selection; the marks stay</translation>
    </message>
    <message>
        <source>Sao chép</source>
        <translation>Copy</translation>
    </message>
    <message>
        <source>Chép chữ vào clipboard và đóng (Ctrl+Enter)</source>
        <translation>Copy the text to the clipboard and close (Ctrl+Enter)</translation>
    </message>
</context>
<context>
    <name>WaylandAdvice</name>
    <message>
        <source>Cổng chụp màn hình của KDE (xdg-desktop-portal-kde) không cho Tessel chụp. KDE Plasma 5.27 hỏi mỗi lần bằng hộp thoại Chụp màn hình của nó và không giữ quyền này trong Cài đặt hệ thống: hãy chụp lại và đồng ý trong hộp thoại đó. Nếu hộp thoại không hiện ra, hãy cài lại xdg-desktop-portal-kde.</source>
        <translation>KDE's screenshot portal (xdg-desktop-portal-kde) did not let Tessel take the picture. KDE Plasma 5.27 asks every time in its own Screenshot dialog and keeps no such permission in System Settings: capture again and accept in that dialog. If no dialog appears, reinstall xdg-desktop-portal-kde.</translation>
    </message>
    <message>
        <source>Cổng chụp màn hình (xdg-desktop-portal-wlr) không cho Tessel chụp. Hãy cài grim để Tessel chụp thẳng, hoặc kiểm tra cấu hình chooser_type của xdg-desktop-portal-wlr, rồi chụp lại.</source>
        <translation>The screenshot portal (xdg-desktop-portal-wlr) did not let Tessel take the picture. Install grim so that Tessel takes it directly, or check xdg-desktop-portal-wlr's chooser_type setting, then capture again.</translation>
    </message>
    <message>
        <source>Cổng chụp màn hình không cho Tessel chụp, và desktop này không có cách nào khác cho chương trình khác. Hãy dùng phím chụp màn hình của chính desktop (Print).</source>
        <translation>The screenshot portal did not let Tessel take the picture, and this desktop offers other programs no other way. Use the desktop's own screenshot key (Print).</translation>
    </message>
    <message>
        <source>Cổng chụp màn hình của desktop (xdg-desktop-portal) chưa cho Tessel chụp. Hãy cho phép khi desktop hỏi, hoặc cho phép một lần trong kho quyền của cổng (quyền "screenshot") bằng lệnh dưới đây, rồi chụp lại.</source>
        <translation>The desktop's screenshot portal (xdg-desktop-portal) has not allowed Tessel to take pictures. Allow it when the desktop asks, or allow it once in the portal's permission store (the "screenshot" permission) with the command below, then capture again.</translation>
    </message>
    <message>
        <source>Cổng chụp màn hình của GNOME không đưa ra ảnh (%1). Hãy kiểm tra rằng xdg-desktop-portal và xdg-desktop-portal-gnome đã được cài, rồi chụp lại.</source>
        <translation>GNOME's screenshot portal gave no picture (%1). Check that xdg-desktop-portal and xdg-desktop-portal-gnome are installed, then capture again.</translation>
    </message>
    <message>
        <source>Cổng chụp màn hình của KDE không đưa ra ảnh (%1). Hãy kiểm tra rằng xdg-desktop-portal và xdg-desktop-portal-kde đã được cài, rồi chụp lại.</source>
        <translation>KDE's screenshot portal gave no picture (%1). Check that xdg-desktop-portal and xdg-desktop-portal-kde are installed, then capture again.</translation>
    </message>
    <message>
        <source>Cổng chụp màn hình không đưa ra ảnh (%1). Hãy cài grim để Tessel chụp thẳng, hoặc cài xdg-desktop-portal-wlr, rồi chụp lại.</source>
        <translation>The screenshot portal gave no picture (%1). Install grim so that Tessel takes it directly, or install xdg-desktop-portal-wlr, then capture again.</translation>
    </message>
    <message>
        <source>Cổng chụp màn hình của desktop (xdg-desktop-portal) không đưa ra ảnh (%1). Hãy kiểm tra rằng xdg-desktop-portal và phần của desktop (xdg-desktop-portal-gnome hoặc xdg-desktop-portal-kde) đã được cài, rồi chụp lại.</source>
        <translation>The desktop's screenshot portal (xdg-desktop-portal) gave no picture (%1). Check that xdg-desktop-portal and the desktop's part of it (xdg-desktop-portal-gnome or xdg-desktop-portal-kde) are installed, then capture again.</translation>
    </message>
    <message>
        <source>Desktop này không đưa ra ảnh màn hình (%1), và grim chưa được cài. Hãy cài grim rồi chụp lại.</source>
        <translation>This desktop gave no screen picture (%1), and grim is not installed. Install grim, then capture again.</translation>
    </message>
    <message>
        <source>Desktop này không đưa ra ảnh màn hình (%1). Hãy chụp lại; nếu vẫn lỗi, xem nhật ký của Tessel.</source>
        <translation>This desktop gave no screen picture (%1). Capture again; if it fails again, see Tessel's log.</translation>
    </message>
    <message>
        <source>Desktop này không cho chương trình khác chụp màn hình: nó không có giao thức wlr-screencopy, cũng không có cổng Screenshot của xdg-desktop-portal (%1). Hãy dùng phím chụp màn hình của chính desktop (Print), hoặc dùng Tessel trên sway, GNOME hay KDE Plasma.</source>
        <translation>This desktop lets no other program take screenshots: it has neither the wlr-screencopy protocol nor xdg-desktop-portal's Screenshot portal (%1). Use the desktop's own screenshot key (Print), or use Tessel on sway, GNOME or KDE Plasma.</translation>
    </message>
</context>
<context>
    <name>X11Platform</name>
    <message>
        <source>Công cụ dự phòng %1 (gói %2) chưa được cài.</source>
        <translation>The fallback tool %1 (package %2) is not installed.</translation>
    </message>
    <message>
        <source>Công cụ dự phòng %1 cũng không chụp được (%2).</source>
        <translation>The fallback tool %1 could not capture the screen either (%2).</translation>
    </message>
    <message>
        <source>Không đọc được ảnh màn hình từ máy chủ X (%1).</source>
        <translation>The screen could not be read from the X server (%1).</translation>
    </message>
    <message>
        <source>Tessel chạy qua Xwayland, nơi máy chủ X không có ảnh của các cửa sổ Wayland (%1).</source>
        <translation>Tessel runs through Xwayland, where the X server holds no picture of the Wayland windows (%1).</translation>
    </message>
    <message>
        <source>Nhật ký của Tessel ghi từng bước đã thử.</source>
        <translation>Tessel's log lists each step it tried.</translation>
    </message>
</context>
<context>
    <name>CountdownWindow</name>
    <message>
        <source>Tessel — chụp sau</source>
        <translation>Tessel — capture in</translation>
    </message>
    <message>
        <source>Bấm vào đây hoặc Esc để hủy</source>
        <translation>Click here or press Esc to cancel</translation>
    </message>
    <message>
        <source>%1 giây</source>
        <translation>%1 s</translation>
    </message>
</context>
<context>
    <name>EditorWindow</name>
    <message>
        <source>%1 — Tessel</source>
        <translation>%1 — Tessel</translation>
    </message>
    <message>
        <source>Đóng ảnh mà không lưu các ghi chú?</source>
        <translation>Close the picture without saving the marks?</translation>
    </message>
    <message>
        <source>Các ghi chú trên ảnh sẽ mất. Quay lại rồi nhấn Space để lưu nhanh, Enter để lưu vào chỗ khác.</source>
        <translation>The marks on the picture will be lost. Go back, then press Space to quick-save or Return to save elsewhere.</translation>
    </message>
    <message>
        <source>Đóng, không lưu</source>
        <translation>Close without saving</translation>
    </message>
    <message>
        <source>Quay lại</source>
        <translation>Back</translation>
    </message>
</context>
<context>
    <name>Editors</name>
    <message>
        <source>Ảnh từ đầu vào chuẩn</source>
        <translation>Picture from standard input</translation>
    </message>
    <message>
        <source>Ảnh từ bộ nhớ tạm</source>
        <translation>Picture from the clipboard</translation>
    </message>
</context>
</TS>
