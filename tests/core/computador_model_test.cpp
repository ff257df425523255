/*
 * Pins how a ComputadorModel is read from a row, written back and copied. A minimal row plus a few
 * extra columns goes through fromMap, which fills in missing columns, converts numbers and throws
 * on a count it cannot read. The map from toMap must survive another pass through fromMap
 * unchanged, and copyWith must change the fields set in Alteracoes while carrying the others over.
 */
#include "models/computador_model.h"
#include "core/app_exception.h"

#include <gtest/gtest.h>

namespace {

// Holds none of the optional columns, so whatever else a model shows after fromMap comes from its
// defaults.
QVariantMap base() { return {{"id", "c1"}, {"empresa_id", "e1"}, {"filial_id", "f1"}, {"nome", "Caixa 01"}}; }

QVariantMap com(QVariantMap m, const QVariantMap& extra) {
  // insert replaces an existing key, so a column in extra wins over the same one in the base row.
  for (auto it = extra.begin(); it != extra.end(); ++it) m.insert(it.key(), it.value());
  return m;
}

TEST(ComputadorModelTest, RowDefaultsDifferFromTheConstructorsWhereTheyShould) {
  const auto lido = ComputadorModel::fromMap(base());
  EXPECT_FALSE(lido.ativo);  // a row without it is inactive
  EXPECT_TRUE(ComputadorModel(QStringLiteral("e"), QStringLiteral("f"), QStringLiteral("n")).ativo);
  EXPECT_TRUE(lido.imprimirAutomatico);
  EXPECT_TRUE(lido.emitirNfce);
  EXPECT_FALSE(lido.emitirNfe);
  EXPECT_EQ(lido.viasImpressao, 1);
  EXPECT_EQ(lido.balancaBaudRate, 9600);
  EXPECT_EQ(lido.tefCaminhoRequisicao, QStringLiteral("C:\\PAYGO\\REQ"));
  EXPECT_EQ(ComputadorModel::fromMap({}).nome, QStringLiteral("Computador"));
  EXPECT_FALSE(ComputadorModel::fromMap({}).id.isEmpty());                          // a new id
  EXPECT_EQ(ComputadorModel::fromMap(com(base(), {{"ativo", "1"}})).ativo, false);  // text is not the integer
  EXPECT_EQ(ComputadorModel::fromMap(com(base(), {{"ativo", true}})).ativo, true);
  // The fraction is cut, not rounded: 2.9 gives 2, while text such as "duas" throws instead of
  // falling back to the default 1.
  EXPECT_EQ(ComputadorModel::fromMap(com(base(), {{"vias_impressao", 2.9}})).viasImpressao, 2);
  EXPECT_THROW(ComputadorModel::fromMap(com(base(), {{"vias_impressao", "duas"}})), AppException);
  // An unreadable creation date still yields a valid one, whereas an unreadable update date leaves
  // that field unset.
  EXPECT_TRUE(ComputadorModel::fromMap(com(base(), {{"criado_em", "lixo"}})).criadoEm.isValid());
  EXPECT_FALSE(ComputadorModel::fromMap(com(base(), {{"atualizado_em", "lixo"}})).atualizadoEm);
}

TEST(ComputadorModelTest, DrawerAndCardMachineColumns) {
  // The two columns settle each other. With no type, abrir_gaveta 0 reads as NENHUMA; with type
  // NENHUMA, a stored 1 is read as false and written back as 0; PORTA_SERIAL survives a 0.
  const struct {
    QVariantMap linha;
    const char* tipo;
    bool abrir;
    int escrito;
  } casos[] = {
      {{{"abrir_gaveta", 0}}, "NENHUMA", false, 0},
      {{{"gaveta_tipo_acionamento", "NENHUMA"}, {"abrir_gaveta", 1}}, "NENHUMA", false, 0},
      {{}, "IMPRESSORA", true, 1},
      {{{"gaveta_tipo_acionamento", "PORTA_SERIAL"}, {"abrir_gaveta", 0}}, "PORTA_SERIAL", false, 0},
  };
  for (const auto& c : casos) {
    const auto m = ComputadorModel::fromMap(com(base(), c.linha));
    EXPECT_EQ(m.gavetaTipoAcionamento, QString::fromLatin1(c.tipo));
    EXPECT_EQ(m.abrirGaveta, c.abrir);
    EXPECT_EQ(m.toMap().value("abrir_gaveta").toInt(), c.escrito);
  }
  const auto soTef = ComputadorModel::fromMap(com(base(), {{"tef_equipamento", "POS-9"}}));
  EXPECT_EQ(soTef.maquininhaId, QStringLiteral("POS-9"));
  EXPECT_EQ(soTef.tefEquipamento, QStringLiteral("POS-9"));
  ComputadorModel soMaquininha(QStringLiteral("e"), QStringLiteral("f"), QStringLiteral("n"));
  soMaquininha.maquininhaId = QStringLiteral("POS-3");
  EXPECT_EQ(soMaquininha.toMap().value("tef_equipamento").toString(), QStringLiteral("POS-3"));
}

TEST(ComputadorModelTest, RoundTripAndChanges) {
  ComputadorModel c(QStringLiteral("e"), QStringLiteral("f"), QStringLiteral("Caixa"));
  c.hostname = QStringLiteral("pdv1");
  c.ultimaComunicacao = QDateTime::fromString(QStringLiteral("2026-01-02T03:04:05.000Z"), Qt::ISODateWithMs);
  const QVariantMap m = c.toMap();
  // A column added to or dropped from toMap changes this count.
  EXPECT_EQ(m.size(), 64);
  EXPECT_EQ(m.value("ultima_comunicacao").toString(), QStringLiteral("2026-01-02T03:04:05.000Z"));
  EXPECT_FALSE(m.value("criado_em").toString().endsWith(QLatin1Char('Z')));  // local time, no zone
  // Maps are compared, not models, so a value that changes on its way through fromMap shows up
  // here.
  EXPECT_EQ(ComputadorModel::fromMap(m).toMap(), m);

  ComputadorModel::Alteracoes a;
  a.nome = QStringLiteral("Caixa 9");
  a.maquininhaId = QString();  // a link is undone with the empty text
  const auto d = c.copyWith(a);
  EXPECT_EQ(d.id, c.id);
  EXPECT_EQ(d.nome, QStringLiteral("Caixa 9"));
  EXPECT_EQ(d.hostname, QStringLiteral("pdv1"));
  EXPECT_EQ(d.maquininhaId, QString());
  EXPECT_TRUE(d.atualizadoEm);
  EXPECT_EQ(c.descricaoFuncao(), QStringLiteral("PDV"));
  EXPECT_EQ(d.tipoFormatado(), QStringLiteral("PDV"));
}

}  // namespace
