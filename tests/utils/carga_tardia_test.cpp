// Stubs of a library opened on its first call, over the stand-in library of
// tests/doubles/carga_tardia (not linked by this program).
#ifdef BALCORA_CARGA_TARDIA_EXEMPLO

#include <gtest/gtest.h>

#include <QByteArray>
#include <QStringList>

#include <dlfcn.h>

#include <atomic>
#include <cstring>
#include <latch>
#include <mutex>
#include <thread>
#include <vector>

#include "core/utils/log.h"
#include "platform/carga_tardia/carga_tardia.h"
#include "support/log_gravado.h"

extern "C" {
double ct_tudo(long a, long b, long c, long d, long e, long f, double x0, double x1, double x2, double x3, double x4,
               double x5, double x6, double x7, long g, long h);
int ct_formata(char* destino, unsigned long tamanho, const char* formato, ...);
long ct_eco(long x);
long ct_ausente_valor(long x);
const char* ct_ausente_texto();
}

namespace {

bool carregada() {
  void* h = dlopen(BALCORA_CARGA_TARDIA_EXEMPLO, RTLD_NOW | RTLD_NOLOAD);
  if (h) dlclose(h);
  return h != nullptr;
}

double esperadoTudo(long a, long b, long c, long d, long e, long f, double x0, double x1, double x2, double x3,
                    double x4, double x5, double x6, double x7, long g, long h) {
  return 1 * a + 2 * b + 3 * c + 4 * d + 5 * e + 6 * f + 7 * g + 8 * h + 0.5 * x0 + 0.25 * x1 + 0.125 * x2 + 1000 * x3 +
         2000 * x4 + 3000 * x5 + 4000 * x6 + 5000 * x7;
}

// Each case has a list of its own, so that its first call is the one that opens the library:
// the library is already open after the first case, but each list resolves on its own first call.
TEST(CargaTardia, PrimeiraChamadaChegaComTodosOsArgumentos) {
  // the first case of the program: nothing has opened the library before this call
  EXPECT_FALSE(carregada());
  // every integer and vector argument register and two stack slots, through the resolver
  EXPECT_DOUBLE_EQ(ct_tudo(1, 2, 3, 4, 5, 6, 1.5, 2.5, 3.5, 4.5, 5.5, 6.5, 7.5, 8.5, 7, 8),
                   esperadoTudo(1, 2, 3, 4, 5, 6, 1.5, 2.5, 3.5, 4.5, 5.5, 6.5, 7.5, 8.5, 7, 8));
  EXPECT_TRUE(carregada());
  // and once resolved, straight to the function
  EXPECT_DOUBLE_EQ(ct_tudo(-9, 8, -7, 6, -5, 4, -0.5, 1e3, 2e-3, -4.25, 9.75, -1.0, 0.0, 3.0, -11, 12),
                   esperadoTudo(-9, 8, -7, 6, -5, 4, -0.5, 1e3, 2e-3, -4.25, 9.75, -1.0, 0.0, 3.0, -11, 12));

  // a variadic first call: the vector-register count in %al and the doubles survive the resolver
  char texto[128] = {};
  const int n = ct_formata(texto, sizeof texto, "%d|%.2f|%s|%ld|%.1f", 42, 3.25, "ok", -7L, 0.5);
  EXPECT_STREQ(texto, "42|3.25|ok|-7|0.5");
  EXPECT_EQ(n, static_cast<int>(std::strlen(texto)));
}

TEST(CargaTardia, PrimeiraChamadaSimultaneaResolveUmaVez) {
  // many threads released together on a function none of them has called yet
  constexpr int kThreads = 16;
  std::latch largada(kThreads);
  std::atomic<int> errados{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      largada.arrive_and_wait();
      for (long i = 0; i < 200; ++i)
        if (ct_eco(t * 1000 + i) != 3 * (t * 1000 + i) + 1) errados.fetch_add(1);
    });
  }
  for (auto& th : threads) th.join();
  EXPECT_EQ(errados.load(), 0);
}

TEST(CargaTardia, BibliotecaAusenteDevolveAFalhaDeclaradaEOMotivo) {
  LogGravado log;
  EXPECT_TRUE(CargaTardia::falha("ausente").isEmpty());  // nothing tried yet
  EXPECT_EQ(ct_ausente_valor(5), -7);
  EXPECT_EQ(ct_ausente_valor(6), -7);  // and again, without trying to open it a second time

  const QString motivo = CargaTardia::falha("ausente");
  EXPECT_TRUE(motivo.contains(QStringLiteral("libcarga_tardia_ausente.so.1"))) << motivo.toStdString();
  EXPECT_TRUE(motivo.contains(QStringLiteral("não pôde ser carregada"))) << motivo.toStdString();
  // the error-text functions hand back the same reason, as the C string their callers print
  ASSERT_NE(ct_ausente_texto(), nullptr);
  EXPECT_EQ(QString::fromUtf8(ct_ausente_texto()), motivo);
  EXPECT_EQ(CargaTardia::comFalha("ausente", QStringLiteral("Falhou")),
            QStringLiteral("Falhou (") + motivo + QLatin1Char(')'));
  EXPECT_EQ(CargaTardia::comFalha("registros", QStringLiteral("Falhou")), QStringLiteral("Falhou"));

  // logged once, in Portuguese, with what the library is for
  int vezes = 0;
  for (const QString& l : LogGravado::linhas())
    if (l.contains(QStringLiteral("libcarga_tardia_ausente.so.1"))) {
      ++vezes;
      EXPECT_TRUE(l.contains(QStringLiteral("teste de biblioteca ausente"))) << l.toStdString();
    }
  EXPECT_EQ(vezes, 1);
}

}  // namespace

#endif
