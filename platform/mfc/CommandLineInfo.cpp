#include "mfc/CommandLineInfo.h"

void CCommandLineInfo::ParseParam(LPCWSTR /*param*/, BOOL /*flag*/, BOOL /*last*/) {}
