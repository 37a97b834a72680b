#pragma once
// File names and paths as the user interface shows them. On Linux a name is any sequence of
// bytes except '/' and NUL, and need not be UTF-8; Dear ImGui reads every text as UTF-8 and, on
// an ill-formed sequence, swallows the bytes after it. These helpers turn such bytes into U+FFFD
// and keep the rest, and shorten names that are too wide in the middle, where a name carries the
// least. GL-free: the width of a text is measured by a function the caller passes in.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

// The width of a text as drawn, in pixels; it must not shrink when characters are added.
using TextWidth = std::function<float(std::string_view text)>;

// What takes the place of the middle of a name that is too wide.
constexpr std::string_view elision = "...";

// bytes as valid UTF-8: every well-formed sequence is kept as it stands, every ill-formed one
// becomes U+FFFD, one replacement for each maximal ill-formed part (so "\xE2\x82" is one,
// "\xFF\xFF" two), the way Unicode recommends. Never fails.
std::string validUtf8(std::string_view bytes);

// The shown form of a file name or path: validUtf8(bytes), and when that is wider than maxWidth,
// its first and last characters joined by elision, as many whole characters as fit in maxWidth
// (the first part gets the odd one). When not even elision alone fits, the result is elision.
std::string displayName(std::string_view bytes, float maxWidth, const TextWidth& textWidth);

// The widest any of the given items may be drawn so that all of them, side by side, fit into
// totalWidth: items narrower than their share keep their width, the rest share what is left
// equally. Returns totalWidth when the items already fit (then none is narrowed), and never less
// than 0.
float sharedWidthLimit(std::vector<float> widths, float totalWidth);
