#pragma once

#include <string>
#include <string_view>

namespace orvandel {

// The stored design-time property lists of the main window and its controls,
// as the reader of the platform layer takes them.
const std::string& WindowDesignProperties();

// The list of the control registered under `name`; empty for an unknown name.
const std::string& ControlDesignProperties(std::string_view name);

// Shown along the bottom of the window.
inline constexpr const char* kCopyrightNotice = "Copyright \u00A9 2026 The Orvandel developers";

} // namespace orvandel
