/*
 * Shows the wait cursor, then restores what SetCursor returned.
 */
#include "mfc/WaitCursor.h"

CWaitCursor::CWaitCursor() : previous_(::SetCursor(::LoadCursorW(nullptr, IDC_WAIT))) {}

CWaitCursor::~CWaitCursor() { ::SetCursor(previous_); }
