/*
 * Prints receipts, card slips, fiscal coupons and cash closings, and opens the cash drawer. Sale
 * and closing requests are recorded, then queued on a single worker that formats or reads what is
 * needed and calls imprimirCupom, which turns markup into printer bytes and sends them through the
 * printer's backend. Refusals travel back as a FalhaImpressao to the application's thread. PIX
 * charges and the test page print on the calling thread, and the drawer uses a background task
 * outside the queue. The state shared between threads is guarded by mutex_.
 */
#include "services/printing/impressao_service.h"

#include <QCoreApplication>

#include "core/database/database_helper.h"
#include "core/utils/clock.h"
#include "core/utils/log.h"
#include "core/utils/run_in_background.h"
#include "platform/impressoras/impressora_backend.h"
#include "repositories/cliente_repository.h"
#include "repositories/empresa_repository.h"
#include "repositories/fiscal_config_repository.h"
#include "repositories/fiscal_documento_repository.h"
#include "repositories/pagamento_transacao_repository.h"
#include "services/fiscal/danfe/fiscal_danfe_service.h"
#include "services/sync_service/sync_outbox_port.h"
#include "services/vendas/vendas_repositorio.h"

#include <QThread>
#include <QThreadPool>

#include <QDateTime>
#include <QHash>

namespace {

// Receipt printers are put on CP850 (ESC t 2); Portuguese letters are mapped, anything
// else outside ASCII becomes '?'.
QByteArray textoEscPos(const QString& texto) {
  // One byte for each UTF-16 unit, valid only after the printer was put on this code page, as the
  // test page does. Receipts take another way: _gerarBytesEscPos sends them without accents.
  static const QHash<char16_t, char> cp850{
      {u'Ç', '\x80'}, {u'ü', '\x81'}, {u'é', '\x82'}, {u'â', '\x83'}, {u'à', '\x85'}, {u'ç', '\x87'}, {u'ê', '\x88'},
      {u'É', '\x90'}, {u'ô', '\x93'}, {u'á', '\xa0'}, {u'í', '\xa1'}, {u'ó', '\xa2'}, {u'ú', '\xa3'}, {u'ª', '\xa6'},
      {u'º', '\xa7'}, {u'Á', '\xb5'}, {u'Â', '\xb6'}, {u'À', '\xb7'}, {u'ã', '\xc6'}, {u'Ã', '\xc7'}, {u'Ê', '\xd2'},
      {u'Í', '\xd6'}, {u'Ó', '\xe0'}, {u'Ô', '\xe2'}, {u'õ', '\xe4'}, {u'Õ', '\xe5'}, {u'Ú', '\xe9'}, {u'Ü', '\x9a'}};
  QByteArray out;
  out.reserve(texto.size());
  for (const QChar c : texto) {
    if (c.unicode() < 0x80) {
      out += static_cast<char>(c.unicode());
    } else {
      out += cp850.value(c.unicode(), '?');
    }
  }
  return out;
}

}  // namespace

// Holds the print queue; defined here, so the thread pool stays a detail of this file.
struct ImpressaoService::Fila {
  // one worker: the receipts of a sale print in order and never interleave
  QThreadPool pool;
  // With more threads two receipts could reach the same printer mixed together.
  Fila() { pool.setMaxThreadCount(1); }
};

ImpressaoService::ImpressaoService() : fila_(std::make_unique<Fila>()) {}

// Queued jobs use `this`, so they must be finished before the members go.
ImpressaoService::~ImpressaoService() { fila_->pool.waitForDone(); }

ImpressaoService& ImpressaoService::instance() {
  static ImpressaoService s;
  // a print under way ends with the application, before the program's statics (the structure
  // checks its reads pass) go
  static const bool esperaNaSaida = [] {
    // Registered once, at the first call of instance(), and only if the application object already
    // exists by then. The routine runs while that object is being destroyed.
    if (QCoreApplication::instance()) qAddPostRoutine([] { ImpressaoService::instance().aguardarImpressoes(); });
    return true;
  }();
  (void)esperaNaSaida;
  return s;
}

// Replaces the source from which configuracaoAtual() takes the settings; an empty function brings
// back the default settings.
void ImpressaoService::definirFonteConfiguracao(std::function<ConfiguracaoImpressao()> fonte) {
  std::lock_guard lock(mutex_);
  fonteConfiguracao_ = std::move(fonte);
}

// Copies the function under the lock and calls it outside, so a source that is slow or calls this
// service again does not hold mutex_. Without a source the default settings are returned.
ConfiguracaoImpressao ImpressaoService::configuracaoAtual() const {
  std::function<ConfiguracaoImpressao()> fonte;
  {
    std::lock_guard lock(mutex_);
    fonte = fonteConfiguracao_;
  }
  return fonte ? fonte() : ConfiguracaoImpressao{};
}

// Only the pointer is kept, so the clock must outlive its use here; null goes back to the system
// clock.
void ImpressaoService::definirRelogio(const Clock* relogio) {
  std::lock_guard lock(mutex_);
  relogio_ = relogio;
}

QDateTime ImpressaoService::agora() const {
  const Clock* r = nullptr;
  {
    std::lock_guard lock(mutex_);
    r = relogio_;
  }
  // The result is in local time whichever clock gave it.
  return (r ? r->now() : Clock::system().now()).toLocalTime();
}

// Runs the job on the single worker, after those queued before it. The exception is caught here
// because nothing above a pool job could handle it, and leaving the job with one would end the
// program.
void ImpressaoService::enfileirar(std::function<void()> trabalho) {
  fila_->pool.start([trabalho = std::move(trabalho)] {
    try {
      trabalho();
    } catch (const std::exception& e) {
      Log::error(QStringLiteral("Erro na execução da impressão térmica RAW: ") + QString::fromUtf8(e.what()));
    }
  });
}

// Blocks until the queue is empty. A queued job must not call it, as it would wait for its own
// end.
void ImpressaoService::aguardarImpressoes() { fila_->pool.waitForDone(); }

// Prints on the calling thread and waits for the backend's answer, so from the UI thread it
// blocks. The bytes are made once and sent again for each copy. The answer of the last copy tried
// is returned, and a standard exception comes back as a failed result instead of being thrown.
ResultadoImpressaoRaw ImpressaoService::imprimirCupom(const QString& texto, const QString& impressora, int vias,
                                                      bool cortarPapel) const {
  ResultadoImpressaoRaw r;
  r.impressora = impressora;
  try {
    const QByteArray bytes = _gerarBytesEscPos(texto, cortarPapel, isTextoLargo(texto));
    // 0 or a negative number still prints one copy, and 9 prints five.
    const int copias = std::clamp(vias, 1, 5);
    const auto backend = ImpressoraBackend::paraImpressora(impressora);
    for (int i = 0; i < copias; ++i) {
      r = backend->imprimirRaw(impressora, bytes, QStringLiteral("Cupom Termico PDV"));
      // The first copy without success ends the loop: if copy 2 of 3 fails, the third is not sent.
      if (!r.sucesso()) {
        Log::warn(QStringLiteral("[ImpressaoService] Cupom não impresso em \"%1\" (via %2 de %3): %4")
                      .arg(impressora)
                      .arg(i + 1)
                      .arg(copias)
                      .arg(r.mensagem));
        return r;
      }
    }
    Log::info(QStringLiteral("[ImpressaoService] Cupom impresso em \"%1\" (%2 via(s)).").arg(r.impressora).arg(copias));
  } catch (const std::exception& e) {
    // Turned into an ordinary result, so callers such as avisarFalhaCupom handle exceptions and
    // printer errors in the same way.
    r.situacao = ResultadoImpressaoRaw::Situacao::falhou;
    r.mensagem = QStringLiteral("Erro na execução da impressão térmica RAW: ") + QString::fromUtf8(e.what());
    Log::error(QStringLiteral("[ImpressaoService] ") + r.mensagem);
  }
  return r;
}

// Keeps the request for pedidosRegistrados(); the list grows until limparPedidos() empties it.
void ImpressaoService::registrar(const PedidoImpressaoCaixa& pedido, const char* oQue) {
  std::lock_guard lock(mutex_);
  pedidos_ << pedido;
  Q_UNUSED(oQue);
}

// Installs the function that shows a failure to the operator. avisarFalha calls it on the
// application's thread, so it may use widgets there.
void ImpressaoService::definirAvisoFalha(std::function<void(const FalhaImpressao&)> aviso) {
  std::lock_guard lock(mutex_);
  avisoFalha_ = std::move(aviso);
}

// Callable from the print worker. The failure is logged first, so it leaves a trace even when no
// notice is installed or no application object exists.
void ImpressaoService::avisarFalha(FalhaImpressao falha) const {
  Log::warn(QStringLiteral("[ImpressaoService] ") + falha.mensagem());
  std::function<void(const FalhaImpressao&)> aviso;
  {
    std::lock_guard lock(mutex_);
    aviso = avisoFalha_;
  }
  if (!aviso || !QCoreApplication::instance()) return;
  // Queued to the thread of the application object, so the worker does not wait for the operator.
  // The lambda owns copies of the function and the failure, which outlive this call.
  QMetaObject::invokeMethod(
      QCoreApplication::instance(), [aviso, falha = std::move(falha)] { aviso(falha); }, Qt::QueuedConnection);
}

void ImpressaoService::avisarFalhaCupom(const QString& oQue, const ResultadoImpressaoRaw& r, const QString& texto,
                                        const QString& nomePdf, bool daVenda) const {
  // a job still queued may yet print; only a refusal is told
  if (r.aceito()) return;
  // The order follows the struct: the PDF stays empty and the receipt markup goes in `cupom`, from
  // which the notice makes the PDF later.
  FalhaImpressao f{oQue, r.mensagem, {}, nomePdf, texto};
  f.daVenda = daVenda;
  avisarFalha(std::move(f));
}

// The text is formatted now, on the caller's thread with the settings of this moment; only the
// sending waits in the queue. Later changes to settings or request do not alter it.
void ImpressaoService::imprimirFechamentoCaixa(const PedidoImpressaoCaixa& pedido) {
  registrar(pedido, "fechamento");
  const QString texto = formatarResumoCaixa(pedido.caixa, configuracaoAtual(), pedido.movimentacoes, pedido.operador);
  enfileirar([this, texto, impressora = pedido.impressora, cortar = pedido.cortarPapel] {
    avisarFalhaCupom(QStringLiteral("O resumo do fechamento de caixa não foi impresso"),
                     imprimirCupom(texto, impressora, 1, cortar), texto, QStringLiteral("fechamento_caixa.pdf"), false);
  });
}

// Records the request before anything can fail, so it appears in pedidosVendaRegistrados() even
// when nothing is printed. Returns without waiting for the print.
void ImpressaoService::imprimirVenda(const PedidoImpressaoVenda& pedido) {
  {
    std::lock_guard lock(mutex_);
    pedidosVenda_ << pedido;
  }
  // the database of the moment: the print must not reach for another one opened meanwhile
  auto db = DatabaseHelper::instance().database();
  if (!db) {
    Log::warn(QStringLiteral("[ImpressaoService] Sem banco de dados aberto; comprovante da venda %1 não impresso.")
                  .arg(pedido.numeroVenda));
    return;
  }
  // Request, database and settings are captured by value: the job holds its own share of the
  // database and prints with the settings valid when it was requested.
  enfileirar([this, pedido, db, config = configuracaoAtual()] { imprimirVendaAgora(pedido, config, db); });
}

// Runs on the print worker and may therefore read the database and block. Card slips and the DANFE
// have their own paths; the other types load the sale, format the text and print it. A missing
// record is only logged, without a notice to the operator.
void ImpressaoService::imprimirVendaAgora(const PedidoImpressaoVenda& pedido, const ConfiguracaoImpressao& config,
                                          const std::shared_ptr<Database>& db) const {
  using Tipo = PedidoImpressaoVenda::Tipo;
  if (pedido.tipo == Tipo::comprovanteCartao) {
    // Without a transaction there is nothing to look up, and the job ends without a log line.
    if (!pedido.transacaoId) return;
    const auto t = PagamentoTransacaoRepository(db).getById(*pedido.transacaoId);
    if (!t) {
      Log::warn(QStringLiteral("[ImpressaoService] Transação %1 não encontrada; comprovante não impresso.")
                    .arg(*pedido.transacaoId));
      return;
    }
    // Both slips have been tried by the time the loop starts. Only the first refusal is told, so a
    // printer that is off does not produce two notices for one sale.
    for (const auto& r : imprimirComprovantesCartao(config, pedido.impressora, pedido.operador, pedido.numeroVenda, *t))
      if (!r.aceito()) {
        // the provider's own texts are not kept here: the failure is told without a PDF
        FalhaImpressao f{QStringLiteral("O comprovante do cartão da venda %1 não foi impresso").arg(pedido.numeroVenda),
                         r.mensagem,
                         {},
                         {}};
        f.daVenda = true;
        avisarFalha(std::move(f));
        break;
      }
    return;
  }
  if (pedido.tipo == Tipo::danfeNfce) {
    imprimirDanfeNfceAgora(pedido, db);
    return;
  }
  const auto venda = novoVendaRepository(db).getById(pedido.vendaId);
  if (!venda) {
    Log::warn(
        QStringLiteral("[ImpressaoService] Venda %1 não encontrada; comprovante não impresso.").arg(pedido.vendaId));
    return;
  }
  QString texto;
  int vias = pedido.vias;
  // The plain receipt takes payment description, change and amount received from the request; the
  // credit sale slip below takes the payments from the stored sale.
  if (pedido.tipo == Tipo::cupomNaoFiscal) {
    texto =
        formatarCupomVenda(pedido.clienteCpfCnpj, pedido.clienteNome, config, pedido.descricaoPagamento, venda->itens,
                           pedido.operador, std::nullopt, pedido.trocoCentavos, pedido.valorRecebidoCentavos, *venda);
  } else {
    std::optional<ClienteModel> cliente;
    // A sale without a customer leaves `cliente` empty, and the slip is formatted all the same.
    if (venda->clienteId && !venda->clienteId->isEmpty())
      cliente = ClienteRepository(db, SyncOutboxPort::padrao()).getClienteById(*venda->clienteId);
    texto = formatarComprovanteVendaPrazo(cliente, config, venda->itens, pedido.operador, venda->pagamentos,
                                          pedido.valorPrazoCentavos, *venda);
    // The number of copies in the request applies to the receipt only; the credit slip prints
    // once.
    vias = 1;
  }
  const bool cupom = pedido.tipo == Tipo::cupomNaoFiscal;
  // The print itself happens while the arguments are evaluated; avisarFalhaCupom then looks at the
  // result and stays silent unless it was refused.
  avisarFalhaCupom((cupom ? QStringLiteral("O cupom da venda %1 não foi impresso")
                          : QStringLiteral("O comprovante da venda a prazo %1 não foi impresso"))
                       .arg(pedido.numeroVenda),
                   imprimirCupom(texto, pedido.impressora, vias, pedido.cortarPapel), texto,
                   (cupom ? QStringLiteral("cupom_venda_%1.pdf") : QStringLiteral("comprovante_prazo_%1.pdf"))
                       .arg(pedido.numeroVenda));
}

// Prints the customer's and the store's slip, in that order, and returns one result for each. The
// list is empty when the card terminal issues its own slip. Blocks the calling thread, pauses
// included.
QList<ResultadoImpressaoRaw> ImpressaoService::imprimirComprovantesCartao(const ConfiguracaoImpressao& config,
                                                                          const QString& impressora,
                                                                          const std::optional<QString>& nomeOperador,
                                                                          const std::optional<QString>& numeroVenda,
                                                                          const PagamentoTransacaoModel& t) const {
  QList<ResultadoImpressaoRaw> resultados;
  // A slip of blanks only counts as missing, because it is empty once trimmed.
  const auto texto = [](const std::optional<QString>& s) { return s ? s->trimmed() : QString(); };
  const QString cliente = texto(t.viaCliente);
  const QString estabelecimento = texto(t.viaEstabelecimento);
  // With TEF the slips are printed even when the provider sent no text. For the other providers
  // one of the two texts is enough to go on.
  if (t.provider != PaymentProviderType::TEF && cliente.isEmpty() && estabelecimento.isEmpty()) {
    Log::info(QStringLiteral("[ImpressaoService] Maquininha autônoma (%1): comprovante emitido na própria maquininha.")
                  .arg(nomeAdquirente(t.provider)));
    return resultados;
  }
  const bool is80mm = config.papel80mm();
  const QList<QPair<QString, QString>> vias{{cliente, QStringLiteral("VIA DO CLIENTE")},
                                            {estabelecimento, QStringLiteral("VIA DO ESTABELECIMENTO")}};
  for (const auto& [fornecido, rotulo] : vias) {
    // Decided for each slip: with a customer text and no store text, the first prints as received
    // and the second is generated from the transaction. The added line ends feed the paper past
    // the received text.
    const QString corpo = !fornecido.isEmpty() ? fornecido + QStringLiteral("\n\n\n\n")
                                               : gerarTextoComprovantePagamentoEletronico(config, numeroVenda, t,
                                                                                          nomeOperador, rotulo, is80mm);
    resultados << imprimirCupom(corpo, impressora, 1, config.cortarPapel);
    // The pause follows the last slip too, so two slips take at least half a second.
    QThread::msleep(250);
  }
  return resultados;
}

// Prints on the calling thread and returns the outcome, leaving it to the caller to tell the
// operator: no notice is sent from here.
ResultadoImpressaoRaw ImpressaoService::imprimirCobrancaPix(const ConfiguracaoImpressao& config,
                                                            const QString& payloadPix,
                                                            const std::optional<QString>& numeroVenda,
                                                            qint64 valorCentavos) const {
  const QString impressora = config.impressoraNome.trimmed();
  // Besides an empty name, the two texts that stand for "no printer" are refused, so they are not
  // taken for the name of a device.
  if (impressora.isEmpty() || impressora == QLatin1String("Nenhuma") || impressora == QLatin1String("Sem Impressora")) {
    Log::warn(
        QStringLiteral("[ImpressaoService] Nenhuma impressora válida configurada para impressão do QR Code PIX."));
    ResultadoImpressaoRaw r;
    r.mensagem = QStringLiteral("Nenhuma impressora configurada para imprimir o QR Code PIX.");
    return r;
  }
  const QString texto =
      formatarComprovanteCobrancaPix(config, config.papel80mm(), payloadPix, numeroVenda, valorCentavos);
  return imprimirCupom(texto, impressora, 1, config.cortarPapel);
}

// Returns a copy taken under the lock, which later requests do not change.
QList<PedidoImpressaoVenda> ImpressaoService::pedidosVendaRegistrados() const {
  std::lock_guard lock(mutex_);
  return pedidosVenda_;
}

QList<PedidoImpressaoCaixa> ImpressaoService::pedidosRegistrados() const {
  std::lock_guard lock(mutex_);
  return pedidos_;
}

// Forgets the recorded requests only; jobs already queued still print.
void ImpressaoService::limparPedidos() {
  std::lock_guard lock(mutex_);
  pedidos_.clear();
  pedidosVenda_.clear();
}

// The system default comes first, and neither another name for it nor a repeated name is added
// again. If the backend fails to list, the default entry is still returned.
QStringList ImpressaoService::listarImpressorasDisponiveis() const {
  QStringList nomes{ImpressoraBackend::nomePadraoSistema()};
  try {
    for (const QString& nome : ImpressoraBackend::atual()->listarImpressoras()) {
      if (!ImpressoraBackend::isNomePadraoSistema(nome) && !nomes.contains(nome)) nomes.append(nome);
    }
  } catch (const std::exception& e) {
    Log::warn(QStringLiteral("[ImpressaoService] Falha ao listar impressoras: ") + QString::fromUtf8(e.what()));
  }
  return nomes;
}

// Builds its own bytes instead of using the receipt markup, so the page shows whether the printer
// handles accents in CP850. Works with the values passed in, not with the stored settings, and
// sends on the calling thread. Unlike imprimirCupom it catches no exception.
ResultadoImpressaoRaw ImpressaoService::imprimirTesteConfiguracao(const QString& impressora,
                                                                  const QString& larguraPapel, bool cortarPapel) const {
  // "58mm" and "58" give 32 columns; any other text, an empty one included, gives 48. The rule
  // drawn with this width shows at once whether it fits the paper.
  const bool estreita = larguraPapel.trimmed().startsWith(QLatin1String("58"));
  const int colunas = estreita ? 32 : 48;
  const QString linha(colunas, QLatin1Char('-'));
  QByteArray dados;
  dados += QByteArray("\x1b\x40", 2);      // ESC @: reset
  dados += QByteArray("\x1b\x74\x02", 3);  // ESC t 2: CP850
  dados += QByteArray("\x1b\x61\x01", 3);  // centred
  dados += QByteArray("\x1b\x45\x01", 3);
  dados += textoEscPos(QStringLiteral("PÁGINA DE TESTE\n"));
  // The explicit length keeps the final zero byte, which is part of the command.
  dados += QByteArray("\x1b\x45\x00", 3);
  dados += textoEscPos(linha + QLatin1Char('\n'));
  dados += textoEscPos(QStringLiteral("Impressora: %1\n").arg(impressora));
  dados += textoEscPos(QStringLiteral("Bobina: %1 (%2 colunas)\n")
                           .arg(estreita ? QStringLiteral("58mm") : QStringLiteral("80mm"))
                           .arg(colunas));
  dados +=
      textoEscPos(QDateTime::currentDateTime().toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")) + QLatin1Char('\n'));
  dados += textoEscPos(QStringLiteral("Acentuação: ÁÉÍÓÚ ÇÃÕ àêô\n"));
  dados += textoEscPos(linha + QLatin1Char('\n'));
  dados += QByteArray("\n\n\n", 3);
  if (cortarPapel) dados += QByteArray("\x1d\x56\x42\x00", 4);  // GS V B 0: feed and cut
  return ImpressoraBackend::paraImpressora(impressora)
      ->imprimirRaw(impressora, dados, QStringLiteral("Balcora - página de teste"));
}

// The size comes from the array because the third byte is zero: read as a C string, the command
// would be cut after two bytes. The casts are needed since 250 does not fit a signed char.
QByteArray ImpressaoService::comandoGaveta() {
  static const char bytes[] = {27, 112, 0, 25, static_cast<char>(250), 27, 112, 1, 25, static_cast<char>(250), 7};
  return QByteArray(bytes, sizeof(bytes));
}

// Does not go through the print queue, so the drawer need not wait for receipts still printing.
// Returns at once; `done`, which may be empty, later gets true only when the backend reports
// success.
void ImpressaoService::abrirGaveta(const QString& impressora, std::function<void(bool)> done) {
  const QString nome = impressora.trimmed();
  runInBackground<ResultadoImpressaoRaw>(
      QCoreApplication::instance(),
      [nome] {
        // The worker uses its own trimmed copy of the name, as the caller's string may be gone by
        // then.
        return ImpressoraBackend::paraImpressora(nome)->imprimirRaw(nome, comandoGaveta(),
                                                                    QStringLiteral("Abertura Gaveta PDV"));
      },
      [nome, done = std::move(done)](ResultadoImpressaoRaw r, std::exception_ptr erro) {
        // With an exception `r` carries no answer from the printer, so this case is handled first
        // and returns.
        if (erro) {
          Log::error(QStringLiteral("[ImpressaoService] Falha ao abrir gaveta em \"%1\": %2")
                         .arg(nome, describeException(erro)));
          if (done) done(false);
          return;
        }
        if (r.sucesso()) {
          Log::info(QStringLiteral("[ImpressaoService] Gaveta acionada em \"%1\" (trabalho %2)")
                        .arg(r.impressora)
                        .arg(r.jobId));
        } else {
          Log::warn(QStringLiteral("[ImpressaoService] Gaveta não acionada em \"%1\": %2").arg(nome, r.mensagem));
        }
        if (done) done(r.sucesso());
      });
}

// Runs on the print worker as a part of imprimirVendaAgora. Needs both an NFC-e of the sale and
// its company; without either it logs and prints nothing.
void ImpressaoService::imprimirDanfeNfceAgora(const PedidoImpressaoVenda& pedido,
                                              const std::shared_ptr<Database>& db) const {
  const FiscalDocumentoRepository documentos(db);
  std::optional<FiscalDocumentoModel> documento;
  // The last match wins, so the choice depends on the order in which the repository returns the
  // documents.
  for (const FiscalDocumentoModel& d : documentos.obterTodosPorVendaId(pedido.vendaId))
    if (d.modelo == QLatin1String("65")) documento = d;  // the newest NFC-e of the sale
  if (!documento) {
    Log::warn(QStringLiteral("[ImpressaoService] Venda %1 sem NFC-e; DANFE não impresso.").arg(pedido.numeroVenda));
    return;
  }
  const auto empresa = EmpresaRepository(db).getPorId(documento->empresaId);
  if (!empresa) {
    Log::warn(QStringLiteral("[ImpressaoService] Empresa da NFC-e da venda %1 não encontrada; DANFE não impresso.")
                  .arg(pedido.numeroVenda));
    return;
  }
  // The fiscal settings may be missing: unlike the company, this does not stop the print, and the
  // formatter receives the empty optional.
  const auto fiscal = FiscalConfigRepository(db).getPorEmpresaId(empresa->id);
  const bool largo = FiscalDanfeService::isLayoutLargo(fiscal ? fiscal->layoutDanfeNfce : QString());
  const QString texto = FiscalDanfeService::instance().formatarDanfeNfceTermico(
      *documento, *empresa, fiscal, largo, nullptr,
      pedido.operador.isEmpty() ? std::nullopt : std::optional<QString>(pedido.operador));
  // Notice and file name carry the number of the NFC-e, not that of the sale, and the copies
  // follow the request.
  avisarFalhaCupom(QStringLiteral("O DANFE da NFC-e %1 não foi impresso").arg(documento->numero),
                   imprimirCupom(texto, pedido.impressora, pedido.vias, pedido.cortarPapel), texto,
                   QStringLiteral("danfe_nfce_%1.pdf").arg(documento->numero));
}
