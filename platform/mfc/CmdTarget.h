// The roots of the framework's class tree: CObject and CCmdTarget, the
// class that owns a message map.
#pragma once

#include "mfc/MessageMap.h"

class CObject {
 public:
  virtual ~CObject() = default;

 protected:
  CObject() = default;

 public:
  CObject(const CObject&) = delete;
  CObject& operator=(const CObject&) = delete;
};

class CCmdTarget : public CObject {
 public:
  // This class's map; a derived class with DECLARE_MESSAGE_MAP overrides it.
  virtual const AFX_MSGMAP* GetMessageMap() const;

  // The first entry for the message in this object's map or its bases'
  // maps; for WM_COMMAND, code and id must match too. Null when none does.
  const AFX_MSGMAP_ENTRY* FindMessageEntry(UINT message, UINT code, UINT id) const;

  // Runs the handler of a command; false when no map lists it.
  bool DispatchCommand(UINT code, UINT id);

 protected:
  static const AFX_MSGMAP* GetThisMessageMap();
};
