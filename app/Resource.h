// Resource and control ids of the application.
#pragma once

constexpr unsigned int IDD_QUENBY_DIALOG = 102;
constexpr unsigned int IDR_MAINFRAME = 128;

constexpr int IDC_STATUS_TEXT = 1000;
constexpr int IDC_EDIT_TOP = 1001;
constexpr int IDC_EDIT_LEFT = 1002;
constexpr int IDC_EDIT_BOTTOM = 1003;
constexpr int IDC_EDIT_RIGHT = 1004;
constexpr int IDC_BUTTON_TRIM = 1007;
