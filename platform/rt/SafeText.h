#pragma once
// Text that came from outside (server answers, file contents) reaches terminals and log files only in
// a form that cannot drive them: control characters become visible escapes.

#include <string>
#include <string_view>

namespace vorn {

// `text` with every control character escaped: C0 controls and DEL as "\xNN" (line feeds and tabs
// kept when `keepLineBreaks`), C1 controls as "\u00NN", and bytes that are not valid UTF-8 as "\xNN".
// Valid UTF-8 text without controls comes back unchanged.
std::string EscapeControl(std::string_view text, bool keepLineBreaks = true);

// Whether EscapeControl would change `text`.
bool NeedsEscape(std::string_view text, bool keepLineBreaks = true);

}  // namespace vorn
