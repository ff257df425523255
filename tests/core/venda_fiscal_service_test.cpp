// The fiscal summary of a sale from its documents, the duplicate guard and the emission
// from the history, over stand-in documents and emission service.
#include "venda_fixture.h"

#include "repositories/fiscal_documento_repository.h"
#include "services/fiscal/venda_fiscal_service.h"
#include "support/preparo_do_teste.h"

namespace {

using S = StatusDocumentoFiscal;

// Both reads return the same list whatever sale or id is asked for, so a test chooses the
// documents of a sale by assigning docs before the call. Nothing here filters by model, store or
// status; that sorting is left to the service.
class DocumentosFixos : public FiscalDocumentoRepository {
 public:
  QList<FiscalDocumentoModel> docs;
  QList<FiscalDocumentoModel> obterTodosPorVenda(const VendaModel&) const override { return docs; }
  QList<FiscalDocumentoModel> obterTodosPorVendaId(const QString&, const std::optional<QString>&,
                                                   const std::optional<QString>&) const override {
    return docs;
  }
};

// Keeps the options of each emission asked for and answers with a scripted document. pedidos
// doubles as proof of refusal: if it stays empty, the service stopped before asking for an
// emission. An NF-e is never reported as in progress, so emCurso affects the NFC-e check alone.
class EmissaoFalsa : public FiscalDocumentService {
 public:
  bool emCurso = false;
  std::optional<FiscalDocumentoModel> devolve;
  QList<OpcoesEmissaoNfce> pedidos;
  bool isNfceEmProcessamento(const QString&) const override { return emCurso; }
  bool isNfeEmProcessamento(const QString&) const override { return false; }
  ResultadoEmissaoDocumentoFiscal processarEmissaoNfceCompleta(const VendaModel&, const OpcoesEmissaoNfce& o) override {
    pedidos << o;
    ResultadoEmissaoDocumentoFiscal r;
    // Success and authorisation both follow from whether a document was scripted. The code below
    // is the same text either way, so a test that finds it knows that the emission's own result
    // came back instead of a refusal.
    r.sucesso = r.autorizado = devolve.has_value();
    r.codigo = QStringLiteral("AUTORIZADA");
    r.documento = devolve;
    return r;
  }
};

// The id is built from the model and the numeric status, so two documents of the same model and
// status share an id, while a rejected and an authorised one differ. Emission type "9" is what the
// contingency cases use to mark a document as issued offline, whatever its status says.
FiscalDocumentoModel doc(const char* modelo, S status, const char* tipoEmissao = "1", bool derivado = false) {
  FiscalDocumentoModel d;
  d.id = QStringLiteral("doc-%1-%2").arg(QLatin1String(modelo)).arg(static_cast<int>(status));
  d.modelo = QString::fromLatin1(modelo);
  d.statusFiscal = status;
  d.tipoEmissao = QString::fromLatin1(tipoEmissao);
  d.isDerivado = derivado;
  d.serie = QStringLiteral("1");
  d.numero = 10;
  d.chaveAcesso = QStringLiteral("35260112345678000190650010000000101000000101");
  return d;
}

class VendaFiscalServiceTest : public VendaFixture {
 protected:
  // Builds a new service on each call over the same docs and emissao, so a changed document list
  // or flag takes effect on the next call. The emission service is handed over as a plain pointer
  // to a member, so the service must not outlive the fixture.
  VendaFiscalService servico() {
    VendaFiscalService::Dependencias d;
    d.documentos = docs;
    d.vendas = std::make_shared<VendaRepository>(repo());
    d.emissao = &emissao;
    return VendaFiscalService(d);
  }
  std::shared_ptr<DocumentosFixos> docs = std::make_shared<DocumentosFixos>();
  EmissaoFalsa emissao;
};

TEST_F(VendaFiscalServiceTest, TheSummaryCondensesTheDocumentsOfASale) {
  struct Caso {
    const char* nome;
    QList<FiscalDocumentoModel> documentos;
    StatusVenda status;
    QString rotulo;
    bool nfce;
    bool nfe;
    std::optional<QString> motivo;
  };
  // Shared by two cases, because a contingency found by status and one found by emission type must
  // give the same reason.
  const QString contingencia = QStringLiteral(
      "Venda possui NFC-e emitida em contingência offline. Transmita o documento pendente antes de gerar outro.");
  // The rows pin how several documents become one answer. A rejection followed by an authorisation
  // reads as authorised: NFC-e is closed and NF-e stays open. A communication error leaves both
  // open. A suspended sale closes both yet gives no reason, so an empty motivoBloqueio does not
  // mean that emission is allowed.
  const QList<Caso> casos = {
      {"sem documentos", {}, StatusVenda::FINALIZADA, "Sem documento fiscal", true, true, std::nullopt},
      {"cancelada com NFC-e autorizada",
       {doc("65", S::autorizado)},
       StatusVenda::CANCELADA,
       "NFC-e autorizada",
       false,
       false,
       QStringLiteral("Venda cancelada no sistema. Novas emissões fiscais estão bloqueadas.")},
      {"rejeitada e depois autorizada",
       {doc("65", S::rejeitado), doc("65", S::autorizado)},
       StatusVenda::FINALIZADA,
       "NFC-e autorizada",
       false,
       true,
       std::nullopt},
      {"contingência por status",
       {doc("65", S::contingencia)},
       StatusVenda::FINALIZADA,
       "Contingência offline",
       false,
       false,
       contingencia},
      {"contingência por tipo de emissão",
       {doc("65", S::pendenteTransmissao, "9")},
       StatusVenda::FINALIZADA,
       "Contingência offline",
       false,
       false,
       contingencia},
      {"venda suspensa", {}, StatusVenda::SUSPENSA, "Sem documento fiscal", false, false, std::nullopt},
      {"erro de comunicação",
       {doc("65", S::erroComunicacao)},
       StatusVenda::FINALIZADA,
       "NFC-e Erro de Comunicação",
       true,
       true,
       std::nullopt},
      {"transmitindo sem emissão em curso",
       {doc("65", S::transmitindo)},
       StatusVenda::FINALIZADA,
       "NFC-e processando",
       false,
       false,
       QStringLiteral("A emissão do documento fiscal ainda está sendo processada.")},
      {"NFC-e e NF-e vinculada",
       {doc("65", S::autorizado), doc("55", S::autorizado, "1", true)},
       StatusVenda::FINALIZADA,
       "NFC-e + NF-e vinculada",
       false,
       false,
       QStringLiteral("Operação já regularizada perante o Fisco com NFC-e e NF-e vinculada autorizadas.")},
  };
  for (const Caso& c : casos) {
    docs->docs = c.documentos;
    VendaModel v;
    v.status = c.status;
    const VendaFiscalSummary r = servico().obterResumoFiscal(v);
    EXPECT_EQ(r.headerKpiLabel(), c.rotulo) << c.nome;
    EXPECT_EQ(r.podeEmitirNfce, c.nfce) << c.nome;
    EXPECT_EQ(r.podeEmitirNfe, c.nfe) << c.nome;
    EXPECT_EQ(r.motivoBloqueio, c.motivo) << c.nome;
  }
  // An old rejection must not show once a later NFC-e is authorised, and from then on an NF-e for
  // the sale has to be a linked one.
  docs->docs = {doc("65", S::rejeitado), doc("65", S::autorizado)};
  const auto r = servico().obterResumoFiscal(VendaModel{});
  EXPECT_FALSE(r.rejeitado);
  EXPECT_TRUE(r.exigeNfeVinculada);
  docs->docs = {doc("65", S::erroComunicacao)};
  EXPECT_TRUE(servico().obterResumoFiscal(VendaModel{}).podeCorrigirReenviar);
}

// Runs four refusals first and one emission last, on one stored sale. The order matters: pedidos
// must still be empty after the refusals, and must then hold exactly one request.
TEST_F(VendaFiscalServiceTest, TheHistoryEmitsOnlyPastTheGuardAndStoresTheDocument) {
  {
    // The preparation object covers the insert alone. It ends with this block, before the service
    // under test writes to the sale.
    const auto preparo = preparoDoTeste();
    db()->insert("vendas", {{"id", "v1"},
                            {"numero_venda", "000001"},
                            {"data_hora", "2026-01-01T10:00:00.000Z"},
                            {"subtotal_centavos", 100},
                            {"total_centavos", 100}});
  }
  VendaModel v = *repo().getById("v1");
  // Set on the model in memory and not in the stored row, so the recipient checked further down
  // shows that the options are filled from the sale passed in, even when the caller's options are
  // empty.
  v.clienteCpfCnpj = QStringLiteral("12345678909");

  struct Recusa {
    const char* nome;
    QList<FiscalDocumentoModel> documentos;
    bool emCurso;
    QString texto;
  };
  // The first row has no documents, so the flag alone must cause that refusal; the others leave
  // the flag off, so their documents must. The last one is recognised as a contingency by type "9"
  // while its status is still pending transmission.
  const QList<Recusa> recusas = {
      {"emissão em curso", {}, true, "A emissão da NFC-e já está em andamento. Aguarde a finalização."},
      {"NFC-e autorizada", {doc("65", S::autorizado)}, false, "Esta venda possui uma NFC-e autorizada pela SEFAZ."},
      {"NF-e autorizada", {doc("55", S::autorizado)}, false, "Esta venda possui uma NF-e (Modelo 55) autorizada."},
      {"contingência",
       {doc("65", S::pendenteTransmissao, "9")},
       false,
       "Esta venda possui uma NFC-e emitida em contingência offline aguardando transmissão."},
  };
  for (const Recusa& c : recusas) {
    docs->docs = c.documentos;
    emissao.emCurso = c.emCurso;
    const auto r = servico().emitirNfce({}, v);
    EXPECT_EQ(r.codigo, QStringLiteral("BLOQUEADO")) << c.nome;
    EXPECT_EQ(r.mensagem, c.texto) << c.nome;
  }
  EXPECT_TRUE(emissao.pedidos.isEmpty());

  // a cancelled contingency document does not block
  docs->docs = {doc("65", S::cancelado, "9")};
  emissao.emCurso = false;
  // an outcome the documents' writers do not record on the sale (here: left for a
  // consultation) is written with the document's own status text and reference
  emissao.devolve = doc("65", S::processamentoIndeterminado);
  const auto r = servico().emitirNfce({}, v);
  EXPECT_EQ(r.codigo, QStringLiteral("AUTORIZADA"));
  // Fatal on purpose, since the next line reads the first element and the list must not be empty
  // there.
  ASSERT_EQ(emissao.pedidos.size(), 1);
  EXPECT_EQ(emissao.pedidos.first().destinatarioCpfCnpj, QStringLiteral("12345678909"));
  const DbRow row = db()->rawQuery("SELECT * FROM vendas WHERE id = 'v1'").value(0);
  // The row must carry the status of the returned document, not the code of the result, which is
  // AUTORIZADA here. Number 10 and the id come from the same document.
  EXPECT_EQ(row.value("status_fiscal").toString(), QStringLiteral("PROCESSAMENTO_INDETERMINADO"));
  EXPECT_EQ(row.value("numero_fiscal").toLongLong(), 10);
  EXPECT_EQ(row.value("documento_fiscal_id").toString(), emissao.devolve->id);
}

}  // namespace
