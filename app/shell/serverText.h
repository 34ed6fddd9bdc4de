// A server's text as a dialog or a short label shows it: plain text, without
// markup (tags and what scripts and styles hold dropped, entities decoded),
// whitespace collapsed, cut to a length a dialog can show. A body sent as an
// error can be a whole web page, a megabyte of one message or bytes that are
// not UTF-8; what comes out is always valid UTF-8 and short.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>

namespace shell {

// Characters (not bytes) of a server's text that a dialog shows; a longer
// text is cut to this many, its last one "…".
inline constexpr std::size_t kDialogTextChars = 200;

// `text` cut to at most `maxChars` characters, the last of them "…" when it
// was longer; a byte that is not part of a UTF-8 sequence becomes U+FFFD, so
// a cut never falls inside a character.
std::string cutText(std::string_view text, std::size_t maxChars);
// The plain text of markup: tags, comments, scripts and styles dropped (a
// block tag leaves a blank), entities decoded, runs of whitespace made one
// blank and both ends trimmed, then cut to `maxChars`.
std::string plainText(std::string_view markup, std::size_t maxChars = kDialogTextChars);

}  // namespace shell
