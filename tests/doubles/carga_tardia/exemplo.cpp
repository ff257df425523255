// A library the tests open through generated first-use stubs: functions whose arguments use every
// register and stack slot the x86-64 calling convention passes them in, and a variadic one.
#include <cstdarg>
#include <cstdio>

extern "C" {

__attribute__((visibility("default"))) double ct_tudo(long a, long b, long c, long d, long e, long f, double x0,
                                                      double x1, double x2, double x3, double x4, double x5, double x6,
                                                      double x7, long g, long h) {
  // every argument weighted by its position: one in the wrong place changes the result
  return 1 * a + 2 * b + 3 * c + 4 * d + 5 * e + 6 * f + 7 * g + 8 * h + 0.5 * x0 + 0.25 * x1 + 0.125 * x2 + 1000 * x3 +
         2000 * x4 + 3000 * x5 + 4000 * x6 + 5000 * x7;
}

__attribute__((visibility("default"))) int ct_formata(char* destino, unsigned long tamanho, const char* formato, ...) {
  va_list args;
  va_start(args, formato);
  const int n = std::vsnprintf(destino, tamanho, formato, args);
  va_end(args);
  return n;
}

__attribute__((visibility("default"))) long ct_eco(long x) { return 3 * x + 1; }

__attribute__((visibility("default"))) long ct_ausente_valor(long x) { return x; }
__attribute__((visibility("default"))) const char* ct_ausente_texto() { return "real"; }
}
