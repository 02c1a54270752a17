#include <cstdio>

int main() {
  std::puts("graph3d: the desktop program is not there yet.");
  return 0;
}
