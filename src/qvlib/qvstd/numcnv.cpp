#include "qvlib/qvstd/numcnv.h"

#include <cassert>

// Reverses the text from start to end (inclusive) in place.
static void reverseText(char* start, char* end) {
  assert(start <= end);
  while (start < end) {
    char c = *start;
    *start++ = *end;
    *end-- = c;
  }
}

int NUMCNV_format_i32(char* out, int32_t value) {
  char* p = out;
  uint32_t magnitude = static_cast<uint32_t>(value);
  if (value < 0) {
    *p++ = '-';
    magnitude = 0u - magnitude;
  }
  char* digits = p;
  do {
    *p++ = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  *p = '\0';
  reverseText(digits, p - 1);
  return static_cast<int>(p - out);
}
