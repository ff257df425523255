// The transport records' own rules: the CPF check, the plate validator, Brazilian distances
// and what a row reads as when columns are missing.
#include <gtest/gtest.h>

#include "models/motorista_model.h"
#include "models/rota_model.h"
#include "models/transportadora_model.h"
#include "models/veiculo_model.h"
#include "models/viagem_model.h"

namespace transporte_registros_teste {

// The cases separate the three ways a CPF can fail here: wrong length, one repeated digit, and
// either check digit being off. Punctuation is optional, so the first two cases are the same
// number written both ways.
TEST(TransporteRegistros, CpfConfereOsDoisDigitos) {
  struct Caso {
    const char* cpf;
    bool valido;
  };
  // Worked for 529982247: the weights 10 down to 2 sum to 295, and 2950 % 11 = 2 is the first
  // check digit. With that 2 appended, the weights 11 down to 2 sum to 347, and 3470 % 11 = 5 is
  // the second.
  for (const Caso& c : {Caso{"529.982.247-25", true}, Caso{"52998224725", true},
                        Caso{"111.111.111-11", false},   // one repeated digit
                        Caso{"529.982.247-24", false},   // second digit wrong
                        Caso{"529.982.247-15", false},   // first digit wrong
                        Caso{"5299822472", false}, Caso{"529982247250", false}, Caso{"", false}}) {
    EXPECT_EQ(MotoristaModel::validarCpf(QString::fromLatin1(c.cpf)), c.valido) << c.cpf;
  }
  // a base whose first check digit computes to 10: 0 there is valid, 1 is not
  const QString base = QStringLiteral("123456789");
  // Recomputes the second digit for whichever first digit is given, so the number ending in a
  // wrong first digit still has a matching second one. A refusal can then come only from the first
  // digit's check.
  auto completo = [&](QChar d1) {
    QString s = base + d1;
    int soma = 0;
    for (int i = 0; i < 10; ++i) soma += s.at(i).digitValue() * (11 - i);
    const int r = (soma * 10) % 11;
    return s + QString::number(r == 10 ? 0 : r);
  };
  // For 123456789 the weighted sum is 210 and 2100 % 11 = 10, the remainder written as digit 0.
  // The assertion keeps the base honest: with another base the two expectations below would not
  // exercise this case.
  int soma = 0;
  for (int i = 0; i < 9; ++i) soma += base.at(i).digitValue() * (10 - i);
  ASSERT_EQ((soma * 10) % 11, 10);
  EXPECT_TRUE(MotoristaModel::validarCpf(completo(QLatin1Char('0'))));
  EXPECT_FALSE(MotoristaModel::validarCpf(completo(QLatin1Char('1'))));
  MotoristaModel m;
  m.cpf = QStringLiteral("52998224725");
  EXPECT_EQ(m.cpfFormatado(), QStringLiteral("529.982.247-25"));
  // Ten digits cannot be masked, so the text comes back as it was stored.
  m.cpf = QStringLiteral("5299822472");
  EXPECT_EQ(m.cpfFormatado(), QStringLiteral("5299822472"));
}

TEST(TransporteRegistros, PlacaAntigaEMercosul) {
  struct Caso {
    const char* placa;
    bool valida;
  };
  for (const Caso& c : {Caso{"KXT4907", true}, Caso{"kxt-4907", true}, Caso{"BRA2E19", true}, Caso{"bra 2e19", true},
                        Caso{"KXT49071", false}, Caso{"KX49071", false}, Caso{"KXTA907", false}, Caso{"", false}}) {
    EXPECT_EQ(VeiculoModel::validarPlaca(QString::fromLatin1(c.placa)), c.valida) << c.placa;
  }
  // Display and storage differ: the screen form gets a hyphen after the third character, the
  // stored form has none. Both are upper case, whatever was typed.
  VeiculoModel v;
  v.placa = QStringLiteral("bra2e19");
  EXPECT_EQ(v.placaExibicao(), QStringLiteral("BRA-2E19"));
  EXPECT_EQ(v.toMap().value(QStringLiteral("placa")).toString(), QStringLiteral("BRA2E19"));
  v.placa = QStringLiteral("xy-45");
  EXPECT_EQ(v.placaExibicao(), QStringLiteral("XY-45"));
  v.tipoClassificacao = TipoVeiculoClassificacao::semirreboque;
  const QVariantMap m = v.toMap();
  EXPECT_EQ(m.value(QStringLiteral("tipo_veiculo")).toString(), QStringLiteral("REBOQUE"));
  EXPECT_EQ(m.value(QStringLiteral("tara_kg")).toInt(), 0);
  EXPECT_EQ(m.value(QStringLiteral("proprietario_tipo")).toString(), QStringLiteral("PROPRIO"));
  EXPECT_EQ(VeiculoModel::fromMap({{QStringLiteral("tipo_classificacao"), QStringLiteral("x")}}).tipoClassificacao,
            TipoVeiculoClassificacao::tracao);
  EXPECT_EQ(VeiculoModel::fromMap({}).ufLicenciamento, QStringLiteral("SP"));
}

TEST(TransporteRegistros, DistanciaComoSeEscreveNoBrasil) {
  struct Caso {
    const char* texto;
    std::optional<double> km;
  };
  // A dot groups thousands only when three digits follow it: "1.200" is 1200, while "12.5" stays a
  // decimal. "1.20.0" fits neither reading and is refused. Blank text is a distance of zero, which
  // differs from the empty optional that marks a refusal.
  for (const Caso& c : {Caso{"1.200", 1200.0}, Caso{"1.200,5", 1200.5}, Caso{"220,5", 220.5}, Caso{"220", 220.0},
                        Caso{"12.5", 12.5}, Caso{"1.234.567", 1234567.0}, Caso{"  ", 0.0}, Caso{"-3", std::nullopt},
                        Caso{"abc", std::nullopt}, Caso{"1.20.0", std::nullopt}}) {
    EXPECT_EQ(RotaModel::lerDistancia(QString::fromLatin1(c.texto)), c.km) << c.texto;
  }
}

TEST(TransporteRegistros, LinhasIncompletasLeemOsPadroes) {
  // The row has no id, yet the model gets one. A missing ativo reads as false, whereas a text that
  // is no flag throws.
  const TransportadoraModel t = TransportadoraModel::fromMap({{QStringLiteral("cnpj_cpf"), QStringLiteral("12345")}});
  EXPECT_FALSE(t.id.isEmpty());
  EXPECT_EQ(t.tipoPessoa, QStringLiteral("PJ"));
  EXPECT_EQ(t.paisId, 1058);
  EXPECT_FALSE(t.ativo);
  EXPECT_EQ(t.documentoFormatado(), QStringLiteral("12345"));
  EXPECT_ANY_THROW(TransportadoraModel::fromMap({{QStringLiteral("ativo"), QStringLiteral("sim")}}));
  TransportadoraModel n;
  n.razaoSocial = QStringLiteral("Legal");
  n.nomeFantasia = QStringLiteral("   ");
  EXPECT_EQ(n.nomeExibicao(), QStringLiteral("Legal"));

  const ViagemModel v = ViagemModel::fromMap({{QStringLiteral("status"), QStringLiteral("RASCUNHO")}});
  EXPECT_EQ(v.status, ViagemStatus::rascunho);
  EXPECT_EQ(v.numero, 1);
  EXPECT_EQ(v.municipioCarregamentoUf, QStringLiteral("SP"));
  EXPECT_EQ(ViagemModel::fromMap({{QStringLiteral("status"), QStringLiteral("emTransito")}}).status,
            ViagemStatus::emTransito);
  const RotaModel r = RotaModel::fromMap({{QStringLiteral("ativo"), QStringLiteral("1")}});
  EXPECT_FALSE(r.ativo);  // the digit as text is not the number 1
  EXPECT_EQ(r.origemUf, QStringLiteral("SP"));
}

}  // namespace transporte_registros_teste
