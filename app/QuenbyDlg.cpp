#include "app/QuenbyDlg.h"

#include "Base/Translation.h"
#include "SystemInfo/DragInfo.h"
#include "app/Version.h"
#include "app/trim/PathParts.h"
#include "app/trim/TrimImages.h"
#include "win32/Shell32.h"

namespace {

// Clicks and keys that came while a command kept the window busy were meant
// for the dialog as it was then: they are dropped, not replayed on it now.
void DiscardWaitingInput() {
  MSG message;
  // PM_REMOVE takes the message off the queue, so the empty loop ends when no key message is left.
  while (::PeekMessageW(&message, nullptr, WM_KEYFIRST, WM_KEYLAST, PM_REMOVE)) {
  }
  while (::PeekMessageW(&message, nullptr, WM_MOUSEFIRST, WM_MOUSELAST, PM_REMOVE)) {
  }
}

}  // namespace

CQuenbyDlg::CQuenbyDlg(CWnd* parent)
    : CDialog(CQuenbyDlg::IDD, parent), m_hIcon(AfxGetApp()->LoadIcon(IDR_MAINFRAME)) {}

CQuenbyDlg::~CQuenbyDlg() = default;

BEGIN_MESSAGE_MAP(CQuenbyDlg, CDialog)
  ON_WM_PAINT()
  ON_WM_QUERYDRAGICON()
  ON_WM_DROPFILES()
  ON_BN_CLICKED(IDC_BUTTON_TRIM, &CQuenbyDlg::OnBnClickedTrim)
  ON_EN_CHANGE(IDC_EDIT_TOP, &CQuenbyDlg::OnEnChangeMargin)
  ON_EN_CHANGE(IDC_EDIT_BOTTOM, &CQuenbyDlg::OnEnChangeMargin)
  ON_EN_CHANGE(IDC_EDIT_LEFT, &CQuenbyDlg::OnEnChangeMargin)
  ON_EN_CHANGE(IDC_EDIT_RIGHT, &CQuenbyDlg::OnEnChangeMargin)
END_MESSAGE_MAP()

BOOL CQuenbyDlg::OnInitDialog() {
  CDialog::OnInitDialog();

  SetIcon(m_hIcon, TRUE);
  SetIcon(m_hIcon, FALSE);

  Base_ns::String_cl title(u"Vorlane ");
  title.Append(kVorlaneVersionText);
  SetWindowText(title.GetString());

  // The tip needs its tool before UpdateStatusText below, which sets the tip's text.
  m_statusTip.Create(this);
  m_statusTip.AddTool(GetDlgItem(IDC_STATUS_TEXT), u"");

  UpdateTrimButton();
  UpdateStatusText();

  // Files named on the command line come as a drop of those files.
  if (!m_filesToOpen.empty()) {
    // SendMessage returns after OnDropFiles has run; the handle is released there, not here.
    SendMessage(WM_DROPFILES, reinterpret_cast<WPARAM>(win32_port::MakeDropHandle(m_filesToOpen)), 0);
  }
  return TRUE;
}

void CQuenbyDlg::OnPaint() {
  if (!IsIconic()) {
    CDialog::OnPaint();
    return;
  }
  CPaintDC dc(this);
  SendMessage(WM_ICONERASEBKGND, reinterpret_cast<WPARAM>(dc.GetSafeHdc()), 0);

  // The icon in the middle of the client area.
  const int iconWidth = GetSystemMetrics(SM_CXICON);
  const int iconHeight = GetSystemMetrics(SM_CYICON);
  CRect rect;
  GetClientRect(&rect);
  // Adding 1 rounds an odd gap up: for a client width of 37 and an icon of 32, x is (37 - 32 + 1)
  // / 2 = 3.
  const int x = (rect.Width() - iconWidth + 1) / 2;
  const int y = (rect.Height() - iconHeight + 1) / 2;
  dc.DrawIcon(x, y, m_hIcon);
}

HCURSOR CQuenbyDlg::OnQueryDragIcon() { return static_cast<HCURSOR>(m_hIcon); }

void CQuenbyDlg::OnDropFiles(HDROP drop) {
  GetDlgItem(IDC_BUTTON_TRIM)->EnableWindow(FALSE);

  SystemInfo_ns::DragInfo_cl dropped(drop);
  // A drop without paths keeps the old selection, while one with paths but no images empties it.
  if (dropped.GetCount() > 0) {
    m_selection.clear();
    for (SystemInfo_ns::DragInfo_cl::Identifier_cl item(dropped); !item.IsEmpty(); item.Next()) {
      Base_ns::String_cl path = item.GetValue();
      if (IsImagePath(path)) m_selection.push_back(path);
    }
  }
  UpdateStatusText();
  Default();
  UpdateTrimButton();
}

void CQuenbyDlg::OnBnClickedTrim() {
  CWnd* trimButton = GetDlgItem(IDC_BUTTON_TRIM);
  trimButton->EnableWindow(FALSE);
  trimButton->UpdateWindow();

  if (m_selection.empty()) {
    MessageBox(Base_ns::Translated(u"请选择图片。").GetString(), nullptr, MB_OK);
    UpdateTrimButton();
    return;
  }

  BOOL translated = FALSE;
  TrimMargins margins{};
  margins.top = static_cast<int>(GetDlgItemInt(IDC_EDIT_TOP, &translated, TRUE));
  margins.bottom = static_cast<int>(GetDlgItemInt(IDC_EDIT_BOTTOM, &translated, TRUE));
  margins.left = static_cast<int>(GetDlgItemInt(IDC_EDIT_LEFT, &translated, TRUE));
  margins.right = static_cast<int>(GetDlgItemInt(IDC_EDIT_RIGHT, &translated, TRUE));

  // The file being trimmed, and how many were trimmed before it.
  int trimmed = 0;
  Base_ns::String_cl current;
  bool failed = false;
  try {
    const CWaitCursor wait;
    TrimImageFiles(m_selection, margins, [&](int index, int count, const Base_ns::String_cl& path) {
      trimmed = index;
      current = path;
      ShowProgress(index + 1, count, path);
    });
    trimmed = static_cast<int>(m_selection.size());
  } catch (const Base_ns::Error_cl& error) {
    failed = true;
    error.Report(m_hWnd);
  }

  DiscardWaitingInput();
  UpdateTrimButton();
  ShowTrimResult(trimmed, failed ? &current : nullptr);
}

void CQuenbyDlg::OnEnChangeMargin() {
  // New margins: the result of the last batch is no longer what a click
  // would do.
  if (m_showsTrimResult) UpdateStatusText();
}

void CQuenbyDlg::UpdateTrimButton() { GetDlgItem(IDC_BUTTON_TRIM)->EnableWindow(m_selection.empty() ? FALSE : TRUE); }

void CQuenbyDlg::UpdateStatusText() {
  Base_ns::String_cl text;
  if (m_selection.empty()) {
    text = Base_ns::Translated(u"请把图片拖曳到此处：");
  } else if (m_selection.size() == 1) {
    text = Base_ns::TranslatedWith(u"已选择图片：%1", GetFileName(m_selection.front()));
  } else {
    text =
        Base_ns::TranslatedWith(u"已选择%1张图片", Base_ns::String_cl::FromInt(static_cast<int>(m_selection.size())));
  }
  m_showsTrimResult = false;
  ShowStatus(text, m_selection.size() == 1 ? m_selection.front() : Base_ns::String_cl());
}

void CQuenbyDlg::ShowTrimResult(int trimmed, const Base_ns::String_cl* stoppedAt) {
  const Base_ns::String_cl count = Base_ns::String_cl::FromInt(trimmed);
  if (stoppedAt == nullptr) {
    ShowStatus(Base_ns::TranslatedWith(u"已裁剪%1张图片", count), Base_ns::String_cl());
  } else {
    ShowStatus(Base_ns::TranslatedWith(u"已裁剪%1张图片，出错停止于：%2", count, GetFileName(*stoppedAt)), *stoppedAt);
  }
  m_showsTrimResult = true;
}

void CQuenbyDlg::ShowProgress(int number, int count, const Base_ns::String_cl& path) {
  const Base_ns::String_cl text = Base_ns::TranslatedWith(u"正在裁剪 %1/%2：%3", Base_ns::String_cl::FromInt(number),
                                                          Base_ns::String_cl::FromInt(count), GetFileName(path));
  ShowStatus(text, path);
  // Between files the window paints what changed and what the window system
  // asks for (another window moved off it); clicks and keys keep waiting.
  RedrawWindow(nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
}

void CQuenbyDlg::ShowStatus(const Base_ns::String_cl& text, const Base_ns::String_cl& path) {
  SetDlgItemText(IDC_STATUS_TEXT, text.GetString());
  m_statusTip.UpdateTipText(path.GetString(), GetDlgItem(IDC_STATUS_TEXT));
}
