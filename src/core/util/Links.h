#pragma once

#include <string>

// ref resolved against the absolute address base by RFC 3986 section 5.2 (scheme-relative "//host/p",
// "../x", "?q", "#f" included). A ref with a scheme stands alone. When base has no scheme and ref is
// relative, ref comes back as it is. The scheme is given in lower case.
std::string ResolveLink(const std::string& base, const std::string& ref);

// True for an absolute http or https address with a host.
bool IsWebLink(const std::string& link);

// Blanks, controls and bytes above 127 percent-encoded (UTF-8 bytes as they stand), leading and trailing
// white space dropped: a feed's link text as an address.
std::string EscapeLink(const std::string& text);
