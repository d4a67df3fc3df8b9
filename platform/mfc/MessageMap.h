// Message maps: a class lists the messages it handles, in order, between
// BEGIN_MESSAGE_MAP(class, base) and END_MESSAGE_MAP(); a message that the
// class's map does not list is looked up in the base class's map.
//
// Each entry carries a small function that unpacks the message's
// parameters and calls the handler on the object.
#pragma once

#include "win32/UserWindows.h"
#include "win32/WinTypes.h"
#include "win32/WindowMessages.h"

class CCmdTarget;

// Marks message handlers in class declarations.
#define afx_msg

struct AFX_MSGMAP_ENTRY {
  UINT message;  // 0 ends the map
  UINT code;     // for WM_COMMAND: the notification code
  UINT id;       // for WM_COMMAND: the command or control id
  LRESULT (*handler)(CCmdTarget& target, WPARAM wParam, LPARAM lParam);
};

struct AFX_MSGMAP {
  const AFX_MSGMAP* (*getBaseMap)();  // null for the root map
  const AFX_MSGMAP_ENTRY* entries;
};

// The map macros open and close braces across macros; their layout is by hand.
// clang-format off
#define DECLARE_MESSAGE_MAP()                                                           \
 protected:                                                                             \
  static const AFX_MSGMAP* GetThisMessageMap();                                         \
  const AFX_MSGMAP* GetMessageMap() const override;                                     \
                                                                                        \
 private:

#define BEGIN_MESSAGE_MAP(theClass, baseClass)                                          \
  const AFX_MSGMAP* theClass::GetMessageMap() const { return GetThisMessageMap(); }     \
  const AFX_MSGMAP* theClass::GetThisMessageMap() {                                     \
    using ThisClass [[maybe_unused]] = theClass;                                        \
    using TheBaseClass = baseClass;                                                     \
    static const AFX_MSGMAP_ENTRY messageEntries[] = {
#define END_MESSAGE_MAP()                                                               \
      {0, 0, 0, nullptr}};                                                              \
    static const AFX_MSGMAP messageMap = {&TheBaseClass::GetThisMessageMap,             \
                                          &messageEntries[0]};                          \
    return &messageMap;                                                                 \
  }

#define AFX_THIS_OBJECT(target) (static_cast<ThisClass&>(target))

// void OnPaint()
#define ON_WM_PAINT()                                                                   \
  {WM_PAINT, 0, 0, [](CCmdTarget& target, WPARAM, LPARAM) -> LRESULT {                  \
     AFX_THIS_OBJECT(target).OnPaint();                                                 \
     return 0;                                                                          \
   }},

// HCURSOR OnQueryDragIcon()
#define ON_WM_QUERYDRAGICON()                                                           \
  {WM_QUERYDRAGICON, 0, 0, [](CCmdTarget& target, WPARAM, LPARAM) -> LRESULT {          \
     return reinterpret_cast<LRESULT>(AFX_THIS_OBJECT(target).OnQueryDragIcon());       \
   }},

// void OnDropFiles(HDROP drop)
#define ON_WM_DROPFILES()                                                               \
  {WM_DROPFILES, 0, 0, [](CCmdTarget& target, WPARAM wParam, LPARAM) -> LRESULT {       \
     AFX_THIS_OBJECT(target).OnDropFiles(reinterpret_cast<HDROP>(wParam));              \
     return 0;                                                                          \
   }},

// void handler(): a command (menu, accelerator or button click) with this id.
#define ON_COMMAND(commandId, memberFunction)                                           \
  {WM_COMMAND, BN_CLICKED, static_cast<UINT>(commandId),                                \
   [](CCmdTarget& target, WPARAM, LPARAM) -> LRESULT {                                  \
     (AFX_THIS_OBJECT(target).*static_cast<void (ThisClass::*)()>(memberFunction))();   \
     return 0;                                                                          \
   }},

// void handler(): a click on the button with this control id.
#define ON_BN_CLICKED(controlId, memberFunction) ON_COMMAND(controlId, memberFunction)

// void handler(): the text of the edit field with this control id has changed.
#define ON_EN_CHANGE(controlId, memberFunction)                                         \
  {WM_COMMAND, EN_CHANGE, static_cast<UINT>(controlId),                                 \
   [](CCmdTarget& target, WPARAM, LPARAM) -> LRESULT {                                  \
     (AFX_THIS_OBJECT(target).*static_cast<void (ThisClass::*)()>(memberFunction))();   \
     return 0;                                                                          \
   }},
// clang-format on
