/*
 * Checks how a terminal's settings travel from the edit form to the database and what the terminal
 * service refuses to do. A stored terminal is loaded into a form state, changed there, turned into
 * a terminal record and a scale configuration, and saved together with the series it had before,
 * which decides whether an audit entry is written. Other tests cover archiving, series shared
 * between terminals, and invoice numbers that were reserved but not used. The fixture keeps the
 * terminal as last loaded, so it must be read again between two saves.
 */
#include "core/database/escopo_de_operacao.h"
#include "core/security/protecao_segredos.h"
#include "platform/impressoras/impressora_backend.h"
#include "services/fiscal/criptografia_fiscal_service.h"
#include "services/terminal/terminal_configuracao_service.h"
#include "services/terminal/terminal_form_estado.h"
#include "support/preparo_do_teste.h"
#include "terminal_fixture.h"

namespace {

// Adds to the base fixture a company, a scale with its communication profile, and one fully
// configured terminal. The test bodies write through the service; rows put in directly are set-up.
class TerminalConfiguracaoTest : public TerminalTest {
 public:
  void SetUp() override {
    TerminalTest::SetUp();
    // Set before any test saves a certificate password, as the save encrypts it and the test
    // decrypts it again.
    ProtecaoSegredos::setPassphrase(QStringLiteral("frase-de-teste-desta-instalacao"));
    {
      const auto preparo = preparoDoTeste();
      // Ignore covers the case where a company with this id is already in the database; the set-up
      // then keeps the existing row.
      db()->insert("empresa",
                   {{"id", "empresa-principal"},
                    {"cnpj", "11222333000181"},
                    {"razao_social", "Mercado Teste"},
                    {"criado_em", "2026-01-01T00:00:00"},
                    {"atualizado_em", "2026-01-01T00:00:00"}},
                   ConflictAlgorithm::Ignore);
    }
    const QString agora = QStringLiteral("2026-01-01T00:00:00");
    {
      // Manufacturer, model and profile go in this order because each row names the one before it
      // by id. The ids mod-1 and perf-1 are those the tests select in the form.
      const auto preparo = preparoDoTeste();
      db()->insert("balanca_fabricantes",
                   {{"id", "fab-1"}, {"nome", "Toledo"}, {"criado_em", agora}, {"atualizado_em", agora}});
    }
    {
      const auto preparo = preparoDoTeste();
      db()->insert("balanca_modelos", {{"id", "mod-1"},
                                       {"fabricante_id", "fab-1"},
                                       {"nome_modelo", "Prix 3"},
                                       {"criado_em", agora},
                                       {"atualizado_em", agora}});
    }
    {
      const auto preparo = preparoDoTeste();
      db()->insert("balanca_perfis_comunicacao", {{"id", "perf-1"},
                                                  {"modelo_id", "mod-1"},
                                                  {"nome_perfil", "Padrão"},
                                                  {"protocolo_id", "TOLEDO_PRT1"},
                                                  {"criado_em", agora},
                                                  {"atualizado_em", agora}});
    }
    // The terminal starts with a series, two integrations and a local certificate, so that a test
    // can tell a field that was cleared from one that was never filled.
    ComputadorModel c = computador(QStringLiteral("Caixa 01"));
    c.serieNfce = QStringLiteral("1");
    c.pagamentoIntegracaoId = QStringLiteral("integ-stone");
    c.tefIntegracaoId = QStringLiteral("tef-1");
    c.origemCertificado = QStringLiteral("LOCAL");
    c.certificadoLocalTipo = QStringLiteral("A1_ARQUIVO");
    c.certificadoLocalCaminho = QStringLiteral("/certs/loja.pfx");
    {
      const auto preparo = preparoDoTeste();
      repo().adicionarComputador(c);
    }
    // Read back rather than copied from c, so that original_ holds what the database really
    // stored, including any value changed or completed on the way.
    original_ = *repo().obterComputadorPorId(c.id);
  }

  TerminalFormEstado estado() const { return TerminalFormEstado::doComputador(original_, {}, "/dados/backups"); }
  // Bundles the three things a save needs: the terminal record, the scale configuration and the
  // series before the edit. The last comes from original_, so an outdated original_ would make an
  // unchanged series look changed.
  TerminalConfiguracaoService::Salvamento salvamento(const TerminalFormEstado& e) const {
    return {e.montarRegistro(original_, QStringLiteral("NENHUM")), e.montarConfiguracaoBalanca(original_),
            original_.serieNfce};
  }
  // Counts series changes for the whole database, not for one terminal. The -1 keeps a query
  // without a value from passing as a count of zero.
  int auditorias() {
    return static_cast<int>(
        db()->firstIntValue("SELECT COUNT(*) FROM auditoria_fiscal WHERE operacao = 'ALTERACAO_SERIE_TERMINAL'")
            .value_or(-1));
  }

  // A placeholder until SetUp replaces it with the stored terminal, needed because the member has
  // to be built from something.
  ComputadorModel original_ = computador(QStringLiteral("x"));
  TerminalConfiguracaoService servico_;
};

// Fills the form with untidy input, spaces, a leading zero and cleared choices, and checks the
// stored columns one by one. A second save then shows what must not happen again when the series
// stays the same.
TEST_F(TerminalConfiguracaoTest, SaveWritesTheFormTheScaleRowAndTheSeriesAudit) {
  TerminalFormEstado e = estado();
  e.nome = QStringLiteral("  Caixa 09 ");
  // An integration that is reset must reach the database as NULL; the terminal had both filled, so
  // a save that skipped empty fields would be caught.
  e.pagamentoIntegracaoId.reset();
  e.tefIntegracaoId.reset();
  e.serieNfce = QStringLiteral("02");  // stored as its whole number: one series, one counter
  e.gavetaTipoAcionamento = QStringLiteral("NENHUMA");
  e.certificadoLocalSenhaDigitada = QStringLiteral(" senha-do-a1 ");
  e.balancaHabilitada = true;
  e.balancaModeloId = QStringLiteral("mod-1");
  e.balancaPerfilId = QStringLiteral("perf-1");
  e.balancaPorta = QStringLiteral(" /dev/ttyUSB0 ");
  e.balancaBaudRate = 4800;
  e.balancaDataBits = 7;
  e.balancaParidade = QStringLiteral("EVEN");
  e.balancaStopBits = 2;
  e.balancaProtocolo = QStringLiteral("FILIZOLA");
  e.balancaTimeoutMs = 2000;
  servico_.salvar(salvamento(e));

  const DbRow row = linha(original_.id);
  EXPECT_EQ(row.value("nome").toString(), "Caixa 09");
  EXPECT_TRUE(row.value("pagamento_integracao_id").isNull());
  EXPECT_TRUE(row.value("tef_integracao_id").isNull());
  EXPECT_EQ(row.value("serie_nfce").toString(), "2");
  EXPECT_EQ(row.value("abrir_gaveta").toInt(), 0);
  // With no drawer, the opening flag is 0 and the port falls back to the receipt printer instead
  // of being left empty.
  EXPECT_EQ(row.value("gaveta_porta").toString(), "IMPRESSORA_CUPOM");
  EXPECT_EQ(row.value("balanca_porta").toString(), "/dev/ttyUSB0");  // a device path keeps its case
  EXPECT_EQ(row.value("pasta_backup").toString(), "/dados/backups");
  // The password is stored encrypted next to its nonce, and both columns are needed to read it. It
  // was typed with spaces around it and comes back without them.
  EXPECT_EQ(CriptografiaFiscalService::instance()
                .descriptografarSenhaBase64(row.value("certificado_local_senha").toString(),
                                            row.value("certificado_local_nonce").toString())
                .value_or("?"),
            "senha-do-a1");

  const DbRow balanca =
      db()->rawQuery("SELECT * FROM terminal_balanca_configuracao WHERE terminal_id = ?", {original_.id}).value(0);
  // The id is derived from the terminal's id, which ties the scale row to its terminal.
  EXPECT_EQ(balanca.value("id").toString(), "tbc-" + original_.id);
  // The JSON is compared as text, so key order and the absence of spaces count. It holds the
  // values typed in the form, such as FILIZOLA, and not the profile's own protocol, TOLEDO_PRT1.
  EXPECT_EQ(
      balanca.value("configuracao_aplicada").toString(),
      R"({"baudRate":4800,"dataBits":7,"paridade":"EVEN","stopBits":2,"protocoloId":"FILIZOLA","timeoutMs":2000,"tipoConexao":"SERIAL_COM"})");
  EXPECT_EQ(auditorias(), 1);

  // the same series again: no second audit entry; leaving the local origin clears its fields
  original_ = *repo().obterComputadorPorId(original_.id);
  TerminalFormEstado de_novo = estado();
  de_novo.origemCertificado = QStringLiteral("EMPRESA");
  servico_.salvar(salvamento(de_novo));
  EXPECT_EQ(auditorias(), 1);
  const DbRow depois = linha(original_.id);
  for (const char* col :
       {"certificado_local_tipo", "certificado_local_caminho", "certificado_local_senha", "certificado_local_nonce"}) {
    EXPECT_TRUE(depois.value(col).isNull()) << col;
  }
}

// Shows what the form proposes when the record has gaps: no store becomes the head office, no
// printer becomes the system's default. The defaults are filled in the form state, before anything
// is saved.
TEST_F(TerminalConfiguracaoTest, FormDefaultsWithoutStoreOrPrinters) {
  ComputadorModel semLoja = computador(QStringLiteral("Sem loja"), QString());
  semLoja.impressoraComprovante = QString();
  const TerminalFormEstado e = TerminalFormEstado::doComputador(semLoja, {}, "/dados/backups");
  EXPECT_EQ(e.filialId, "filial-matriz");  // the head office the schema seeds
  EXPECT_EQ(e.impressoraComprovante, ImpressoraBackend::nomePadraoSistema());
  EXPECT_EQ(e.impressoraA4, ImpressoraBackend::nomePadraoSistema());
  EXPECT_EQ(e.pastaBackup, "/dados/backups");
  // a default stored by another system or an earlier version reads as this system's; a named
  // printer stays as stored
  for (const char* guardado : {"Padrão do Windows", "Padrão do Sistema", "Impressora padrão do sistema", "Padrão"}) {
    // These are default labels rather than names of real printers, so they are translated to the
    // name used on the present system. Kept as they are, they could point to a printer that does
    // not exist there.
    semLoja.impressoraComprovante = QString::fromUtf8(guardado);
    EXPECT_EQ(TerminalFormEstado::doComputador(semLoja, {}, "/d").impressoraComprovante,
              ImpressoraBackend::nomePadraoSistema())
        << guardado;
  }
  semLoja.impressoraComprovante = QStringLiteral("Termica-80mm");
  EXPECT_EQ(TerminalFormEstado::doComputador(semLoja, {}, "/d").impressoraComprovante, QStringLiteral("Termica-80mm"));
  // The counterpart of the case without a drawer: a serial drawer turns the flag on and uses the
  // port typed in the form, trimmed.
  TerminalFormEstado serial = estado();
  serial.gavetaTipoAcionamento = QStringLiteral("PORTA_SERIAL");
  serial.gavetaPorta = QStringLiteral(" /dev/ttyS1 ");
  const ComputadorModel r = serial.montarRegistro(original_, QStringLiteral("NENHUM"));
  EXPECT_TRUE(r.abrirGaveta);
  EXPECT_EQ(r.gavetaPorta.value_or(""), "/dev/ttyS1");
}

// Dropping the scale table makes the save fail partway. The form also carries a new name and a new
// series, so a terminal row or an audit entry written before the failure would show: the save must
// undo everything or write nothing.
TEST_F(TerminalConfiguracaoTest, AFailureAtTheScaleRowLeavesNothingWritten) {
  const DbRow antes = linha(original_.id);
  {
    const auto preparo = preparoDoTeste();
    db()->execute("DROP TABLE terminal_balanca_configuracao");
  }
  TerminalFormEstado e = estado();
  e.nome = QStringLiteral("Outro nome");
  e.serieNfce = QStringLiteral("7");
  // The scale is switched on with a valid model and profile, so that the failure comes from the
  // missing table.
  e.balancaHabilitada = true;
  e.balancaModeloId = QStringLiteral("mod-1");
  e.balancaPerfilId = QStringLiteral("perf-1");
  EXPECT_THROW(servico_.salvar(salvamento(e)), std::exception);
  EXPECT_EQ(linha(original_.id), antes);
  EXPECT_EQ(auditorias(), 0);
}

// Compares the whole row before and after, less the three columns that may change. A column added
// to the table later is then covered without touching the test.
TEST_F(TerminalConfiguracaoTest, ArchivingTouchesOnlyItsThreeColumns) {
  DbRow antes = linha(original_.id);
  servico_.arquivar(original_.id);
  DbRow depois = linha(original_.id);
  EXPECT_EQ(depois.value("ativo").toInt(), 0);
  EXPECT_FALSE(depois.value("deletado_em").isNull());
  for (const char* col : {"ativo", "deletado_em", "atualizado_em"}) {
    antes.remove(col);
    depois.remove(col);
  }
  EXPECT_EQ(antes, depois);
}

// Adds terminals with series 5 one at a time. An inactive one in the same store and an active one
// in another store cause no conflict; an active one in the same store does.
TEST_F(TerminalConfiguracaoTest, SeriesConflictOnlyWithAnotherActiveTerminalOfTheStore) {
  auto outro = [&](const QString& nome, const QString& filial, bool ativo) {
    ComputadorModel c = computador(nome, filial);
    c.serieNfce = QStringLiteral("5");
    c.ativo = ativo;
    {
      const auto preparo = preparoDoTeste();
      repo().adicionarComputador(c);
    }
  };
  FilialModel loja2;
  loja2.id = QStringLiteral("filial-2");
  loja2.empresaId = QStringLiteral("empresa-principal");
  loja2.nome = QStringLiteral("Loja 2");
  loja2.criadoEm = QDateTime::currentDateTime();
  {
    const auto preparo = preparoDoTeste();
    repo().insert(loja2);  // comes with its own "Caixa 01", without a series
    outro(QStringLiteral("Inativo"), QStringLiteral("filial-matriz"), false);
  }
  outro(QStringLiteral("Outra loja"), QStringLiteral("filial-2"), true);
  EXPECT_FALSE(servico_.terminalComMesmaSerieNfce("filial-matriz", original_.id, "5").has_value());
  outro(QStringLiteral("Caixa 02"), QStringLiteral("filial-matriz"), true);
  // When nothing is found, value_or gives original_, whose name is "Caixa 01". The comparison then
  // fails with a readable name instead of reading an empty optional.
  EXPECT_EQ(servico_.terminalComMesmaSerieNfce("filial-matriz", original_.id, "5").value_or(original_).nome,
            "Caixa 02");
  // Series 1 belongs to the terminal being edited. Its own id is passed so that it is left out of
  // the search and does not conflict with itself.
  EXPECT_FALSE(servico_.terminalComMesmaSerieNfce("filial-matriz", original_.id, "1").has_value());
  // "05" and "5" are one series, so one counter: the conflict is found either way
  EXPECT_EQ(servico_.terminalComMesmaSerieNfce("filial-matriz", original_.id, "05").value_or(original_).nome,
            "Caixa 02");
}

// A reserved number without a sale can be given up, but one tied to a sale belongs to a document
// still to be sent. The test first meets the refusal, then settles the document and discards the
// rest.
TEST_F(TerminalConfiguracaoTest, OrphanReservationsAreDiscardedButDocumentsWaitingAreNot) {
  // Inserts a reserved number for this terminal, with id "r" plus the number. No status is given,
  // so the row takes the table's default, which the later UPDATE finds as RESERVADO.
  auto reserva = [&](int numero, const QVariant& venda) {
    {
      const auto preparo = preparoDoTeste();
      db()->insert("fiscal_reserva_numero", {{"id", QString("r%1").arg(numero)},
                                             {"empresa_id", "empresa-principal"},
                                             {"filial_id", "filial-matriz"},
                                             {"terminal_id", original_.id},
                                             {"ambiente", "HOMOLOGACAO"},
                                             {"modelo", "65"},
                                             {"serie", "1"},
                                             {"numero", numero},
                                             {"venda_id", venda},
                                             {"reservado_em", "2026-01-01T10:00:00"}});
    }
  };
  reserva(1, QVariant());
  reserva(2, QVariant("venda-9"));
  // Both rows are pending, but just the one with a sale counts as a document waiting.
  EXPECT_EQ(servico_.reservasPendentes(original_.id), 2);
  EXPECT_EQ(servico_.documentosAguardandoTransmissao(original_.id), 1);
  // One waiting document blocks the whole operation. The count after it is still 2, so the orphan
  // was not discarded on its own before the refusal.
  EXPECT_THROW(servico_.descartarReservasOrfas(original_.id, "Terminal configurado em Modo Não Fiscal"), AppException);
  EXPECT_EQ(servico_.reservasPendentes(original_.id), 2);

  {
    // a state the test puts there: a set-up, not a move
    const EscopoDeOperacao preparo = EscopoDeOperacao::sistema(QStringLiteral("preparo do teste"));
    db()->execute(
        "UPDATE fiscal_reserva_numero SET status = 'CONFIRMADO' WHERE venda_id IS NOT NULL AND status = 'RESERVADO'");
  }
  // Now r2 is confirmed and no longer pending, so r1 alone is discarded. The row is kept, with the
  // given text as its reason, so the gap in the numbering can still be explained.
  EXPECT_EQ(servico_.descartarReservasOrfas(original_.id, "Terminal configurado em Modo Não Fiscal"), 1);
  EXPECT_EQ(servico_.reservasPendentes(original_.id), 0);
  EXPECT_EQ(db()->rawQuery("SELECT motivo_bloqueio FROM fiscal_reserva_numero WHERE id = 'r1'")
                .value(0)
                .value("motivo_bloqueio")
                .toString(),
            "Terminal configurado em Modo Não Fiscal");
}

}  // namespace
