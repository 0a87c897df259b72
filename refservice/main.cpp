// Placeholder until the reference service lands.
#include <cstdio>
int main() {
  std::puts("zefo-refservice: not built yet");
  return 1;
}
