// A key is read by its own grammar: every generated spelling of a valid GTIN, CPF or CNPJ is
// the same key, and every look-alike (placeholders, zeros, a changed check digit, a CNPJ whose
// digits spell a CPF) is no key or another one.
#include <gtest/gtest.h>

#include "qt_print.h"

#include "core/identidade/cpf_cnpj.h"
#include "core/identidade/gtin.h"
#include "support/grafias_de_chaves.h"

#include <random>

namespace G = GrafiasDeChaves;

TEST(IdentidadeChavesTest, EverySpellingOfAGtinIsOneKeyAndEveryLookAlikeIsNone) {
  std::mt19937 rng(20250001);
  for (const int tamanho : {8, 12, 13, 14}) {
    for (int n = 0; n < 40; ++n) {
      const QString g = G::gtin(rng, tamanho);
      SCOPED_TRACE(g.toStdString());
      const QString normal = g.rightJustified(14, QLatin1Char('0'));
      for (const QString& grafia : G::grafiasDeGtin(g)) {
        SCOPED_TRACE("[" + grafia.toStdString() + "]");
        const std::optional<Gtin> lido = Gtin::ler(grafia);
        ASSERT_TRUE(lido);
        EXPECT_EQ(lido->normal(), normal);
        EXPECT_FALSE(Gtin::semCodigo(grafia));
        // a look-up by this spelling finds a row stored in any other digit spelling of it
        const QStringList busca = Gtin::grafiasDaBusca(grafia);
        for (const QString& outra : G::grafiasDeGtin(g))
          if (Gtin::ler(outra) && outra.trimmed().size() == outra.size() && !outra.contains(QLatin1Char(' ')) &&
              !outra.contains(QLatin1Char('-')))
            EXPECT_TRUE(busca.contains(outra)) << outra.toStdString();
        // the same spellings bound to a statement's IN list, one mark each
        const Gtin::ListaDaBusca lista = Gtin::listaDaBusca(grafia);
        EXPECT_EQ(QVariant(lista.valores).toStringList(), busca);
        EXPECT_EQ(lista.marcas.count(QLatin1Char('?')), lista.valores.size()) << lista.marcas.toStdString();
      }
      for (const QString& errado : G::digitoTrocado(g)) {
        SCOPED_TRACE(errado.toStdString());
        EXPECT_FALSE(Gtin::ler(errado));
        EXPECT_TRUE(Gtin::chave(errado).isEmpty());
        // a shop's own code is found as typed, and only so
        EXPECT_EQ(Gtin::grafiasDaBusca(errado), QStringList{errado});
      }
      // a digit more or less is another number, never a spelling of this one
      for (const QString& outro : {g + QLatin1Char('0'), g.mid(1), g.left(g.size() - 1)})
        EXPECT_FALSE(Gtin::ler(outro) && Gtin::ler(outro)->normal() == normal) << outro.toStdString();
    }
  }
  for (const QString& sem : G::semGtin()) {
    SCOPED_TRACE("[" + sem.toStdString() + "]");
    EXPECT_FALSE(Gtin::ler(sem));
    EXPECT_TRUE(Gtin::semCodigo(sem));
    EXPECT_TRUE(Gtin::grafiasDaBusca(sem).isEmpty());
    EXPECT_TRUE(Gtin::listaDaBusca(sem).vazia());
    EXPECT_TRUE(Gtin::listaDaBusca(sem).marcas.isEmpty());
  }
  // a shop's code with letters is no GTIN but no placeholder either
  EXPECT_FALSE(Gtin::ler(QStringLiteral("K7-0001")));
  EXPECT_FALSE(Gtin::semCodigo(QStringLiteral("K7-0001")));
}

TEST(IdentidadeChavesTest, EverySpellingOfADocumentIsOneKeyAndACpfNeverEqualsACnpj) {
  std::mt19937 rng(20250002);
  struct Tipo {
    const char* nome;
    std::function<QString()> gerar;
    CpfCnpj::Tipo tipo;
  };
  const Tipo tipos[] = {{"CPF", [&] { return G::cpf(rng); }, CpfCnpj::Tipo::cpf},
                        {"CNPJ numérico", [&] { return G::cnpj(rng, false); }, CpfCnpj::Tipo::cnpj},
                        {"CNPJ alfanumérico", [&] { return G::cnpj(rng, true); }, CpfCnpj::Tipo::cnpj}};
  for (const Tipo& t : tipos) {
    SCOPED_TRACE(t.nome);
    for (int n = 0; n < 40; ++n) {
      const QString d = t.gerar();
      SCOPED_TRACE(d.toStdString());
      for (const QString& grafia : G::grafiasDeDocumento(d)) {
        SCOPED_TRACE("[" + grafia.toStdString() + "]");
        const std::optional<CpfCnpj> lido = CpfCnpj::ler(grafia);
        ASSERT_TRUE(lido);
        EXPECT_EQ(lido->canonico(), d);
        EXPECT_EQ(lido->tipo(), t.tipo);
        EXPECT_TRUE(lido->grafias().contains(d.size() == 11 ? G::mascaraCpf(d) : G::mascaraCnpj(d)));
      }
      for (const QString& errado : G::documentosInvalidos(d)) {
        SCOPED_TRACE(errado.toStdString());
        EXPECT_FALSE(CpfCnpj::ler(errado));
        EXPECT_FALSE(CpfCnpj::ler(d.size() == 11 ? G::mascaraCpf(errado) : G::mascaraCnpj(errado)));
      }
    }
  }
  for (int n = 0; n < 10; ++n) {
    QString cpf;
    const QString cnpj = G::cnpjQueSoletraCpf(rng, &cpf);
    SCOPED_TRACE(cnpj.toStdString() + " / " + cpf.toStdString());
    const std::optional<CpfCnpj> empresa = CpfCnpj::ler(G::mascaraCnpj(cnpj));
    const std::optional<CpfCnpj> pessoa = CpfCnpj::ler(G::mascaraCpf(cpf));
    ASSERT_TRUE(empresa);
    ASSERT_TRUE(pessoa);
    EXPECT_EQ(empresa->tipo(), CpfCnpj::Tipo::cnpj);
    EXPECT_NE(empresa->canonico(), pessoa->canonico());
    for (const QString& g : empresa->grafias()) EXPECT_FALSE(pessoa->grafias().contains(g)) << g.toStdString();
  }
  for (const char* lixo : {"", "   ", "000.000.000-00", "529.982.247-2", "CPF 529.982.247-25", "52998224725X"})
    EXPECT_FALSE(CpfCnpj::ler(QString::fromUtf8(lixo))) << lixo;
}
