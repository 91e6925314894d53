#pragma once
#include <string>

// Splits one line of korvessa.cfg, or one runtime reset text, into its key and
// value: blanks (spaces and tabs) before the key and between key and value are
// skipped, and blanks and carriage returns after the value are dropped. False,
// with key and value untouched, for an empty line, a comment ("#" first) and a
// key without a value.
bool splitConfigLine(const std::string& line, std::string* key, std::string* value);
