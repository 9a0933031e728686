// JSON strings of the program's output. File names are bytes, not necessarily UTF-8; every
// string printed is valid UTF-8 all the same: each byte that is not part of a UTF-8 character
// becomes U+FFFD, and a name that had such bytes is followed by a field of the same name with
// "Bytes" added, holding its exact bytes in hex ("fileBytes":"61ff2e6d7034").
#pragma once

#include <string>
#include <vector>

namespace cli {

// Whether text is well-formed UTF-8 (no overlong forms, surrogates or values past U+10FFFF).
bool IsUtf8(const std::string& text);

// text as a JSON string literal: quotes, backslashes and control characters escaped, each
// byte that is not part of a UTF-8 character as \ufffd.
std::string JsonText(const std::string& text);

// The bytes in lower-case hex, two digits each.
std::string HexBytes(const std::string& bytes);

// "key":"path", and ,"keyBytes":"hex" after it when path is not UTF-8.
std::string JsonPathField(const std::string& key, const std::string& path);

// "key":[paths], and ,"keyBytes":[hex of each] after it when any of them is not UTF-8.
std::string JsonPathList(const std::string& key, const std::vector<std::string>& paths);

}  // namespace cli
