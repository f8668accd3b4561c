#pragma once

#include "Variant.h"

#include <functional>

namespace fw {

// A modal message box with the text and an OK button; returns when it is
// dismissed.
void MsgBox(const String& text);

// Test seam: while set, MsgBox hands its text to the responder instead of
// showing a box.
void SetMsgBoxResponder(std::function<void(const String& text)> responder);

} // namespace fw
