#pragma once

// Seeds the C library's generator once in the calling thread (with the time).
void seedRandomOnce();

// The next number of the C library's generator.
int nextRandom();
