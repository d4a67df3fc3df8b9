/*
 * Keeps one refusal code for the whole process, overwritten by each record and turned into text on
 * request.
 */
#include "gdiplus/LastRefusal.h"

#include "gdiplus/Engine.h"

namespace Gdiplus {
namespace {

codecs::Refusal lastRefusal = codecs::Refusal::None;

}  // namespace

void engine::RecordRefusal(codecs::Refusal refusal) { lastRefusal = refusal; }

std::string_view GetLastRefusalText() { return codecs::RefusalText(lastRefusal); }

}  // namespace Gdiplus
