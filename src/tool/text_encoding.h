// Text for the files other programs read. The editor keeps author text as
// the bytes it was typed, one byte a character; they are read as Latin-1
// (ISO 8859-1), whose 256 characters are the first 256 of Unicode, so every
// byte has a character and no text can make a writer fail. JSON and XML
// files get that text as UTF-8; XML 1.0 cannot hold most control
// characters at all, so the XML form leaves them out.
#pragma once

#include <string>
#include <string_view>

// Each byte as the Latin-1 character it names, in UTF-8.
std::string latin1_to_utf8(std::string_view bytes);

// True for well-formed UTF-8 (no overlong forms, no surrogates, nothing
// above U+10FFFF).
bool is_utf8(std::string_view text);

// Text that may be either (a file name, say): kept when it is UTF-8 already,
// otherwise read as Latin-1.
std::string as_utf8(std::string_view bytes);

// UTF-8 text without the characters XML 1.0 cannot hold: the control
// characters below U+0020 other than tab, line feed and carriage return,
// and U+FFFE and U+FFFF. Malformed bytes are left out as well.
std::string xml_safe(std::string_view utf8);

// The way back: each character of UTF-8 text as its Latin-1 byte, "?" for a
// character Latin-1 lacks (or U+0000), and "?" for each malformed byte.
std::string utf8_to_latin1(std::string_view utf8);
