#pragma once

namespace velnor::theme {

// The three states of a status badge: all well, something to watch, a problem.
enum class HealthStatus { healthy, watch, issue };

}  // namespace velnor::theme
