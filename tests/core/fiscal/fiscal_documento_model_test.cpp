// The fiscal document records read from and written to their rows.
#include "models/fiscal_documento_model.h"

#include "core/app_exception.h"

#include <gtest/gtest.h>

namespace {

// An empty map stands for a row with no columns, so each value checked here is the default fromMap
// falls back to, not one it read.
TEST(FiscalDocumentoModelTest, LinhaVaziaLeOsPadroes) {
  // Taken before the read so it can serve as the lower bound for the default emission date.
  const QDateTime antes = QDateTime::currentDateTime();
  const FiscalDocumentoModel d = FiscalDocumentoModel::fromMap({});
  // 36 characters is the length of a hyphenated UUID without braces; the id is made up when the
  // row has none.
  EXPECT_EQ(d.id.size(), 36);
  EXPECT_EQ(d.empresaId, QString());
  EXPECT_EQ(d.modelo, QStringLiteral("65"));
  EXPECT_EQ(d.serie, QStringLiteral("1"));
  EXPECT_EQ(d.numero, 0);
  EXPECT_EQ(d.tipoEmissao, QStringLiteral("1"));
  EXPECT_EQ(d.ambiente, QStringLiteral("HOMOLOGACAO"));
  EXPECT_EQ(d.statusFiscal, StatusDocumentoFiscal::rascunho);
  EXPECT_EQ(d.naturezaOperacao, QStringLiteral("VENDA DE MERCADORIA"));
  EXPECT_EQ(d.cfopPredominante, QStringLiteral("5102"));
  EXPECT_EQ(d.statusImpressao, QStringLiteral("NAO_IMPRESSO"));
  EXPECT_EQ(d.statusSincronizacao, QStringLiteral("PENDENTE"));
  EXPECT_EQ(d.modFrete, QStringLiteral("9"));
  EXPECT_FALSE(d.isDerivado);
  EXPECT_TRUE(d.afetaEstoque && d.afetaFinanceiro && d.afetaTotaisFiscais);
  EXPECT_FALSE(d.destinatarioCpfCnpj.has_value());
  // The second of slack accepts a default that was cut to whole seconds and so lies slightly
  // before antes.
  EXPECT_GE(d.dataEmissao, antes.addSecs(-1));
  EXPECT_EQ(d.dataEmissao.timeSpec(), Qt::LocalTime);
  EXPECT_TRUE(d.itens.isEmpty() && d.pagamentos.isEmpty() && d.eventos.isEmpty());
  // An empty id counts as a missing one. Two reads of the same row must give different ids, which
  // shows that the replacement is generated per call and is not a constant.
  EXPECT_NE(FiscalDocumentoModel::fromMap({{QStringLiteral("id"), QString()}}).id,
            FiscalDocumentoModel::fromMap({{QStringLiteral("id"), QString()}}).id);
  EXPECT_TRUE(FiscalDocumentoModel::fromMap({{QStringLiteral("id"), QString()}}).id.size() == 36);
}

// Pairs what is read with what is written back. Several spellings lead to one status but each
// status has one stored text, so a row read as CONTINGENCIA_OFFLINE is saved as CONTINGENCIA.
TEST(FiscalDocumentoModelTest, StatusLidoEGravado) {
  struct Caso {
    // A QVariant rather than a string, so that the table can also hold the null column.
    QVariant lido;
    StatusDocumentoFiscal esperado;
    const char* gravado;
  };
  // Reading trims spaces, ignores case and accepts the feminine forms; unknown text and null both
  // fall back to rascunho instead of throwing.
  const Caso casos[] = {
      {QStringLiteral("  autorizada "), StatusDocumentoFiscal::autorizado, "AUTORIZADO"},
      {QStringLiteral("CONTINGENCIA_OFFLINE"), StatusDocumentoFiscal::contingencia, "CONTINGENCIA"},
      {QStringLiteral("DENEGADA"), StatusDocumentoFiscal::denegado, "DENEGADO"},
      {QStringLiteral("QUALQUER"), StatusDocumentoFiscal::rascunho, "RASCUNHO"},
      {QVariant(), StatusDocumentoFiscal::rascunho, "RASCUNHO"},
      {QStringLiteral("PROCESSAMENTO_INDETERMINADO"), StatusDocumentoFiscal::processamentoIndeterminado,
       "PROCESSAMENTO_INDETERMINADO"},
  };
  for (const auto& c : casos) {
    const auto d = FiscalDocumentoModel::fromMap({{QStringLiteral("status_fiscal"), c.lido}});
    // The streamed text names the failing row, since the loop reports the same source line for all
    // of them.
    EXPECT_EQ(d.statusFiscal, c.esperado) << c.lido.toString().toStdString();
    EXPECT_EQ(d.toMap().value(QStringLiteral("status_fiscal")).toString(), QLatin1String(c.gravado));
  }
  // enumToString puts the type name in front of the value and is a different text from the one
  // stored in status_fiscal; the two can't be swapped.
  EXPECT_EQ(StatusDocumentoFiscalTexto::enumToString(StatusDocumentoFiscal::pendenteConsulta),
            QStringLiteral("StatusDocumentoFiscal.pendenteConsulta"));
  EXPECT_EQ(StatusDocumentoFiscalTexto::rotulo(StatusDocumentoFiscal::contingencia),
            QStringLiteral("Contingência Offline"));
}

// Numeric columns are judged by the type of the value, not by whether its text could be parsed. A
// wrong type throws an AppException instead of quietly becoming zero.
TEST(FiscalDocumentoModelTest, NumerosEFlagsExigemNumero) {
  // The fraction is cut, not rounded: 12.9 gives 12, not 13.
  EXPECT_EQ(FiscalDocumentoModel::fromMap({{QStringLiteral("numero"), 12.9}}).numero, 12);
  // The series is a text field, yet a row may hold it as a number; 1 is read as "1".
  EXPECT_EQ(FiscalDocumentoModel::fromMap({{QStringLiteral("serie"), 1}}).serie, QStringLiteral("1"));
  EXPECT_TRUE(FiscalDocumentoModel::fromMap({{QStringLiteral("is_derivado"), qint64(1)}}).isDerivado);
  // Just the number 1 turns a flag on. Any non-zero test would read this 2 as true.
  EXPECT_FALSE(FiscalDocumentoModel::fromMap({{QStringLiteral("is_derivado"), qint64(2)}}).isDerivado);
  EXPECT_TRUE(FiscalDocumentoModel::fromMap({{QStringLiteral("is_derivado"), true}}).isDerivado);
  // afeta_estoque defaults to true, so this proves that a stored 0 is honoured and not mistaken
  // for an absent column.
  EXPECT_FALSE(FiscalDocumentoModel::fromMap({{QStringLiteral("afeta_estoque"), qint64(0)}}).afetaEstoque);

  // "12" is refused although it would parse. The boolean is refused for a counter, while the check
  // above accepts one for a flag.
  const std::pair<const char*, QVariant> ruins[] = {
      {"numero", QStringLiteral("12")},
      {"valor_total_centavos", QStringLiteral("abc")},
      {"transp_peso_bruto", QStringLiteral("1,5")},
      {"is_derivado", QStringLiteral("1")},
      {"tentativas_envio", true},
  };
  for (const auto& [coluna, valor] : ruins) {
    try {
      // A throw here jumps straight to the catch, so the failure on the next line is reached just
      // when the bad value was accepted.
      FiscalDocumentoModel::fromMap({{QString::fromLatin1(coluna), valor}});
      ADD_FAILURE() << coluna << " aceitou " << valor.toString().toStdString();
    } catch (const AppException& e) {
      // The message has to carry the column name; without it a bad row could not be traced to its
      // field.
      EXPECT_TRUE(e.mensagem().contains(QString::fromLatin1(coluna))) << e.mensagem().toStdString();
    }
  }
  // Items, payments and events follow the same rule as the document, including a payment amount
  // given as the parseable text "10".
  EXPECT_THROW(FiscalDocumentoItemModel::fromMap({{QStringLiteral("quantidade_comercial"), QStringLiteral("x")}}),
               AppException);
  EXPECT_THROW(FiscalDocumentoPagamentoModel::fromMap({{QStringLiteral("valor_centavos"), QStringLiteral("10")}}),
               AppException);
  EXPECT_THROW(FiscalDocumentoEventoModel::fromMap({{QStringLiteral("sequencia_evento"), QStringLiteral("x")}}),
               AppException);
}

// Three fields can arrive under a second column name. The first name wins when both hold a value.
TEST(FiscalDocumentoModelTest, ChavesAlternativasDeQuemEmitiu) {
  const QString nome = QStringLiteral("terminal_nome"), alt = QStringLiteral("terminal_name");
  EXPECT_EQ(FiscalDocumentoModel::fromMap({{alt, QStringLiteral("Caixa 2")}}).terminalNome, QStringLiteral("Caixa 2"));
  EXPECT_EQ(FiscalDocumentoModel::fromMap({{nome, QStringLiteral("A")}, {alt, QStringLiteral("B")}}).terminalNome,
            QStringLiteral("A"));
  // A null under the preferred name counts as absent, so the alternative is still consulted;
  // checking mere presence of the key would lose "B".
  EXPECT_EQ(FiscalDocumentoModel::fromMap({{nome, QVariant()}, {alt, QStringLiteral("B")}}).terminalNome,
            QStringLiteral("B"));
  EXPECT_EQ(FiscalDocumentoModel::fromMap({{QStringLiteral("user_id"), QStringLiteral("u1")}}).usuarioId,
            QStringLiteral("u1"));
  EXPECT_EQ(FiscalDocumentoModel::fromMap({{QStringLiteral("user_name"), QStringLiteral("Ana")}}).usuarioNome,
            QStringLiteral("Ana"));
}

TEST(FiscalDocumentoModelTest, DatasVoltamComoForamLidas) {
  // Four kinds of text: UTC with Z, a local time without zone, a time with an offset, and one that
  // is no date.
  const auto d =
      FiscalDocumentoModel::fromMap({{QStringLiteral("data_emissao"), QStringLiteral("2026-03-01T10:20:30.123Z")},
                                     {QStringLiteral("data_autorizacao"), QStringLiteral("2026-03-01T10:21:00.000")},
                                     {QStringLiteral("criado_em"), QStringLiteral("2026-03-01T07:00:00-03:00")},
                                     {QStringLiteral("proxima_tentativa"), QStringLiteral("ontem")}});
  const QVariantMap m = d.toMap();
  EXPECT_EQ(m.value(QStringLiteral("data_emissao")).toString(), QStringLiteral("2026-03-01T10:20:30.123Z"));
  // A time read without a zone is written without one. Adding a Z here would shift the instant on
  // the next read.
  EXPECT_EQ(m.value(QStringLiteral("data_autorizacao")).toString(), QStringLiteral("2026-03-01T10:21:00.000"));
  // An offset is turned into UTC on writing: 07:00 at -03:00 becomes 10:00Z, the same instant in
  // another text.
  EXPECT_EQ(m.value(QStringLiteral("criado_em")).toString(), QStringLiteral("2026-03-01T10:00:00.000Z"));
  // An unreadable optional date becomes no value, unlike the emission date further down, which
  // must hold something.
  EXPECT_FALSE(d.proximaTentativa.has_value());
  EXPECT_TRUE(m.value(QStringLiteral("proxima_tentativa")).isNull());
  // An unreadable emission date takes the current time, like an absent one.
  const auto semData = FiscalDocumentoModel::fromMap({{QStringLiteral("data_emissao"), QStringLiteral("x")}});
  // Absolute difference with a few seconds of room, because the clock moves between the read and
  // this line.
  EXPECT_LE(qAbs(semData.dataEmissao.secsTo(QDateTime::currentDateTime())), 5);
}

// Writes a filled document, reads it back and writes it again. Equal maps mean that no column is
// lost or altered on the way.
TEST(FiscalDocumentoModelTest, LinhaCompletaVoltaIgual) {
  FiscalDocumentoModel d;
  d.empresaId = QStringLiteral("emp");
  d.vendaId = QStringLiteral("venda");
  d.numero = 42;
  d.chaveAcesso = QStringLiteral("35260112345678000190650010000000421000000420");
  d.statusFiscal = StatusDocumentoFiscal::autorizado;
  d.valorTotalCentavos = 1234;
  d.transpQtdVolumes = 3;
  d.transpPesoBruto = 1.25;
  d.isDerivado = true;
  d.afetaEstoque = false;
  d.idempotencyKey = QStringLiteral("idem");
  d.informacoesContribuinte = QStringLiteral("Entrega às 14h <portão B>");
  d.indicadorPresenca = QStringLiteral("2");
  d.consumidorFinal = QStringLiteral("1");
  d.indicadorIntermediador = QStringLiteral("0");
  const QVariantMap m = d.toMap();
  // Pins the number of columns. Adding or removing one has to be followed here, and in the 40 and
  // 10 for items and payments below.
  EXPECT_EQ(m.size(), 100);
  // Flags are stored as the integers 1 and 0, which is what the reading side compares with.
  EXPECT_EQ(m.value(QStringLiteral("is_derivado")), QVariant(qint64(1)));
  EXPECT_EQ(m.value(QStringLiteral("afeta_estoque")), QVariant(qint64(0)));
  // value() also yields null for a missing key, so it is the size check above that catches a
  // column left out of the map.
  EXPECT_TRUE(m.value(QStringLiteral("cstat")).isNull());
  const FiscalDocumentoModel lido = FiscalDocumentoModel::fromMap(m);
  EXPECT_EQ(lido.toMap(), m);

  FiscalDocumentoItemModel i;
  i.numeroItem = 2;
  i.cest = QStringLiteral("0100100");
  EXPECT_EQ(i.toMap().size(), 40);
  EXPECT_EQ(FiscalDocumentoItemModel::fromMap(i.toMap()).toMap(), i.toMap());
  FiscalDocumentoPagamentoModel p;
  p.bandeiraOperadora = QStringLiteral("01");
  EXPECT_EQ(p.toMap().size(), 10);
  EXPECT_EQ(FiscalDocumentoPagamentoModel::fromMap(p.toMap()).toMap(), p.toMap());

  // Defaults of the child records, read from empty maps as in the first test.
  const auto item = FiscalDocumentoItemModel::fromMap({});
  EXPECT_EQ(item.quantidadeComercial, 1.0);
  EXPECT_EQ(item.unidadeComercial, QStringLiteral("UN"));
  EXPECT_EQ(item.numeroItem, 1);
  EXPECT_EQ(item.origem, QStringLiteral("0"));
  const auto pag = FiscalDocumentoPagamentoModel::fromMap({});
  EXPECT_EQ(pag.tPagSefaz, QStringLiteral("99"));
  EXPECT_EQ(pag.descricaoForma, QStringLiteral("OUTROS"));
  EXPECT_EQ(pag.tipoIntegracao, QStringLiteral("2"));
}

// copyWith copies the record, applies the members of Alteracoes that hold a value and stamps a new
// atualizadoEm.
TEST(FiscalDocumentoModelTest, CopyWithTrocaSoOQueFoiDado) {
  FiscalDocumentoModel d;
  d.cstat = QStringLiteral("204");
  d.xmlEnvio = QStringLiteral("<NFe/>");
  // Set a day back so that the strict comparison below holds even when both lines run within the
  // same millisecond.
  d.atualizadoEm = QDateTime::currentDateTime().addDays(-1);
  const FiscalDocumentoModel igual = d.copyWith();
  EXPECT_EQ(igual.id, d.id);
  EXPECT_EQ(igual.cstat, d.cstat);
  EXPECT_GT(igual.atualizadoEm, d.atualizadoEm);

  // An absent member means "keep", so it can't express "erase"; that is why clearing needs a flag
  // of its own.
  FiscalDocumentoModel::Alteracoes a;
  a.statusFiscal = StatusDocumentoFiscal::contingencia;
  a.tipoEmissao = QStringLiteral("9");
  a.xmlEnvio = QStringLiteral("<outro/>");
  // Given together with a new value on purpose: the clearing flag wins and xmlEnvio ends up empty.
  a.limparXmlEnvio = true;
  const FiscalDocumentoModel c = d.copyWith(a);
  EXPECT_EQ(c.statusFiscal, StatusDocumentoFiscal::contingencia);
  EXPECT_FALSE(c.xmlEnvio.has_value());
  EXPECT_EQ(c.cstat, QStringLiteral("204"));  // given no value: kept
  EXPECT_EQ(c.criadoEm, d.criadoEm);
}

// The same record is moved from status to status, so the order of the lines matters: the emission
// type "9" set at the top is still in force for the contingency checks.
TEST(FiscalDocumentoModelTest, Predicados) {
  FiscalDocumentoModel d;
  d.statusFiscal = StatusDocumentoFiscal::autorizado;
  d.tipoEmissao = QStringLiteral("9");
  // issued offline, and authorised since: no longer waiting in contingency
  EXPECT_TRUE(d.emitidaOffline());
  EXPECT_FALSE(d.isContingencia());
  EXPECT_FALSE(d.isPendente());
  d.statusFiscal = StatusDocumentoFiscal::contingencia;
  EXPECT_TRUE(d.isContingencia());
  // A communication error on a document issued offline still counts as contingency.
  d.statusFiscal = StatusDocumentoFiscal::erroComunicacao;
  EXPECT_TRUE(d.isContingencia());
  d.statusFiscal = StatusDocumentoFiscal::processamentoIndeterminado;
  EXPECT_TRUE(d.isPendente());
  // The leading space makes the model match neither kind, as the comparison is exact and does not
  // trim.
  d.modelo = QStringLiteral(" 55");
  EXPECT_FALSE(d.isNfe() || d.isNfce());
  // Unlisted, padded or empty modes get the label of mode 9: "5", " 1" and "" all read 9-SEM
  // FRETE.
  const std::pair<const char*, const char*> fretes[] = {
      {"0", "0-REMETENTE"}, {"1", "1-DESTINATÁRIO"}, {"4", "4-PRÓPRIO DEST."}, {"9", "9-SEM FRETE"},
      {"5", "9-SEM FRETE"}, {" 1", "9-SEM FRETE"},   {"", "9-SEM FRETE"}};
  for (const auto& [modo, rotulo] : fretes) {
    d.modFrete = QString::fromLatin1(modo);
    // fromUtf8 because the labels hold accented letters, which fromLatin1 would garble.
    EXPECT_EQ(d.modFreteDanfeRotulo(), QString::fromUtf8(rotulo)) << modo;
  }
}

}  // namespace
