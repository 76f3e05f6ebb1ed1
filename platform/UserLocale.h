#pragma once

#include <string>

namespace platform {

// The user's language as the locale environment gives it (the first set of LC_ALL, LC_MESSAGES and
// LANG, for example "de_DE.UTF-8"); empty when none is set.
std::string userLocale();

} // namespace platform
