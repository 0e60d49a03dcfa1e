#pragma once

#include <functional>

/// The one place the program yields to the event loop during long operations (after each row of a
/// transfer, each monitoring pass). Tests may replace the hook to count or script yields.
namespace Yield {
using Hook = std::function<void()>;
void setHook(Hook hook); ///< an empty hook restores the default (processEvents)
void DoEvents();
} // namespace Yield
