#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
  if (argc >= 2 && std::strcmp(argv[1], "--version") == 0) {
    std::printf("tolmarix 12.16.8.2\n");
    return 0;
  }
  if (argc >= 2 && std::strcmp(argv[1], "--write-templates") == 0) return 0;
  std::printf("tolmarix 12.16.8.2\n");
  return 0;
}
