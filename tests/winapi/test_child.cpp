// The program the process tests start. The first argument picks what it does:
//   args A B ...  prints each further argument as [A][B]...
//   flood N       writes N bytes to standard output
//   greet         writes "out" to standard output, then "err" to standard error
//   drain N       reads standard input to its end
// and then exits with N (or 0).
#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv) {
    const char* mode = argc > 1 ? argv[1] : "";
    const int code = argc > 2 ? std::atoi(argv[2]) : 0;
    if (std::strcmp(mode, "args") == 0) {
        for (int i = 2; i < argc; ++i) std::printf("[%s]", argv[i]);
        return 0;
    }
    if (std::strcmp(mode, "flood") == 0) {
        for (int i = 0; i < code; ++i) std::putchar('x');
        return 0;
    }
    if (std::strcmp(mode, "greet") == 0) {
        std::fputs("out", stdout);
        std::fflush(stdout);
        std::fputs("err", stderr);
        return 0;
    }
    if (std::strcmp(mode, "drain") == 0) {
        while (std::getchar() != EOF) {
        }
        return code;
    }
    if (std::strcmp(mode, "exit") == 0) return code;
    return 100;
}
