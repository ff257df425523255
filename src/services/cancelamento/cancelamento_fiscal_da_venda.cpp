/*
 * Ties the undoing of a sale to the cancellation of its fiscal note. One side finds the note and
 * words the refusal of acts that would leave it valid; the other sends the cancellation event and
 * records the answer. The queue pass sends through the same cancelar as a single act, so both
 * share the certificate lookup, the hold on the document and the reading of the status code. A
 * note is marked cancelled only after an accepting answer.
 */
#include "services/cancelamento/cancelamento_fiscal_da_venda.h"

#include "core/app_exception.h"
#include "core/database/interfaces/database_executor.h"
#include "core/utils/log.h"
#include "models/fiscal_documento_evento_model.h"
#include "repositories/certificado_digital_repository.h"
#include "repositories/empresa_repository.h"
#include "repositories/fiscal_config_repository.h"
#include "repositories/fiscal_documento_repository.h"
#include "services/cancelamento/cancelamento_portas.h"
#include "services/fiscal/reserva_documento_fiscal.h"

namespace CancelamentoFiscalDaVenda {

namespace {

const QString kSufixoJustificativa = QStringLiteral(" - venda desfeita");

// A NULL column reads as an empty string, so callers need only isEmpty().
QString cfvTexto(const DbRow& r, const char* c) {
  const QVariant v = r.value(QString::fromLatin1(c));
  return v.isNull() ? QString() : v.toString();
}

QString cfvRotulo(const FiscalDocumentoModel& d) {
  return (d.modelo.trimmed() == QLatin1String("55") ? QStringLiteral("NF-e") : QStringLiteral("NFC-e")) +
         QStringLiteral(" nº ") + QString::number(d.numero);
}

}  // namespace

std::optional<FiscalDocumentoModel> notaNaSefaz(DatabaseExecutor& ex, const QString& vendaId) {
  // Newest first, and the loop returns the first row whose status passes. A newer note in some
  // other status is skipped and does not hide an older authorised one.
  const DbRows linhas =
      ex.rawQuery(QStringLiteral("SELECT id, modelo, serie, numero, status_fiscal, tipo_emissao, chave_acesso, "
                                 "protocolo_autorizacao, empresa_id FROM fiscal_documento WHERE venda_id = ? AND "
                                 "is_derivado = 0 ORDER BY data_emissao DESC"),
                  {vendaId});
  for (const DbRow& r : linhas) {
    const StatusDocumentoFiscal st = StatusDocumentoFiscalTexto::fromString(cfvTexto(r, "status_fiscal"));
    if (st != StatusDocumentoFiscal::autorizado && st != StatusDocumentoFiscal::cancelamentoPendente &&
        !StatusDocumentoFiscalTexto::aguardaSefaz(st))
      continue;
    // Only the selected columns are filled in; the sale's id, for one, is not copied, so load the
    // full header when more is needed.
    FiscalDocumentoModel d;
    d.id = cfvTexto(r, "id");
    d.empresaId = cfvTexto(r, "empresa_id");
    d.modelo = cfvTexto(r, "modelo");
    d.serie = cfvTexto(r, "serie");
    d.numero = r.value(QStringLiteral("numero")).toLongLong();
    d.statusFiscal = st;
    d.tipoEmissao = cfvTexto(r, "tipo_emissao");
    d.chaveAcesso = cfvTexto(r, "chave_acesso");
    const QString protocolo = cfvTexto(r, "protocolo_autorizacao");
    // Set only when there is text, so a missing protocol stays nullopt and not an empty string.
    if (!protocolo.isEmpty()) d.protocoloAutorizacao = protocolo;
    return d;
  }
  return std::nullopt;
}

std::optional<QString> recusaSemCancelamentoFiscal(DatabaseExecutor& ex, const QString& vendaId,
                                                   const QString& numeroVenda, const QString& ato) {
  const std::optional<FiscalDocumentoModel> nota = notaNaSefaz(ex, vendaId);
  if (!nota) return std::nullopt;
  const QString situacao = StatusDocumentoFiscalTexto::aguardaSefaz(nota->statusFiscal)
                               ? QStringLiteral("aguarda transmissão à SEFAZ (contingência ou pendente)")
                               : QStringLiteral("está autorizada na SEFAZ");
  // The four values go in by a single arg() call, so a percent sign inside one of them is not
  // expanded again. `ato` is the subject of "cancelaria a venda": pass a noun phrase.
  return QStringLiteral(
             "A %1 da venda #%2 %3: %4 cancelaria a venda e deixaria a nota fiscal válida. Use \"Cancelar "
             "Venda\", que cancela também a nota na SEFAZ. Nada foi alterado.")
      .arg(cfvRotulo(*nota), numeroVenda, situacao, ato);
}

Desfecho cancelar(const std::shared_ptr<Database>& db, OutboxPort& outbox, CancelamentoFiscalPort& porta,
                  const FiscalDocumentoModel& documento, const QString& justificativa, const QString& motivo,
                  bool devidoPelaVenda) {
  // The company and the certificate are checked before the hold is taken and before anything is
  // sent, so these throws leave the note as it was.
  const std::optional<EmpresaModel> empresa = EmpresaRepository(db).getEmpresaPrincipal();
  if (!empresa) throw AppException(QStringLiteral("Empresa não cadastrada para cancelamento fiscal."));
  PedidoCancelamentoFiscal pedido;
  pedido.configuracao = FiscalConfigRepository(db).obterOuCriarPadrao(empresa->id);
  const auto certificado = CertificadoDigitalRepository(db).getPorEmpresaId(empresa->id);
  if (!certificado)
    throw AppException(QStringLiteral("Certificado digital não encontrado para assinar o cancelamento."));
  pedido.certificado = *certificado;
  pedido.empresa = *empresa;
  pedido.chaveAcesso = documento.chaveAcesso;
  // The authority asks for at least 15 characters. The suffix alone has 17, so even an empty text
  // passes: "Desistencia" (11) goes out with 28.
  pedido.justificativa = justificativa.size() < 15 ? justificativa + kSufixoJustificativa : justificativa;
  bool numero = false;
  const int modelo = documento.modelo.trimmed().toInt(&numero);
  // The flag tells a failed conversion from a number: " 55 " gives 55, while an empty or
  // non-numeric model gives 65.
  pedido.modelo = numero ? modelo : 65;
  pedido.protocoloAutorizacao = documento.protocoloAutorizacao.value_or(QString());
  FiscalDocumentoRepository::Dependencias fd;
  fd.database = db;
  fd.outbox = &outbox;
  // the fiscal desk of this or another terminal may be talking to the authority about it
  const ReservaDocumentoFiscal reserva(FiscalDocumentoRepository(fd), documento.id,
                                       ReservaDocumentoFiscal::Acao::cancelamento);
  // `reserva` lives until the function returns, so the sending and the recording both happen under
  // the hold; an inner scope would leave the recording outside it.
  if (!reserva.obtida()) throw AppException(reserva.mensagemRecusa());
  const ResultadoCancelamentoFiscal r = porta.cancelarDocumento(pedido);
  // From here a refusal by the authority is a normal return with `cancelada` false, not an
  // exception, so callers must read the outcome.
  Desfecho out;
  out.cStat = r.cStat;
  out.protocolo = r.protocolo;
  out.mensagem = QStringLiteral("[cStat ") + r.cStat + QStringLiteral("] ") + r.motivo;
  const QString protocolo = r.protocolo.value_or(QString());
  // Built with the request's justification, the text actually sent with any suffix, and not with
  // the argument. It is stored only by the two accepting branches below.
  const auto evento = FiscalDocumentoEventoModel::cancelamento(pedido.justificativa, r.protocolo, r.cStat, r.motivo,
                                                               r.dataEvento, r.xmlEnvio, r.xml, r.xmlProc);
  // Both the success flag and a listed code are needed; any other pair falls through with nothing
  // marked. Here the code and reason go to the repository empty, while the 155 branch passes them
  // on, which tells the late case apart.
  if (r.sucesso && (r.cStat == QStringLiteral("135") || r.cStat == QStringLiteral("136"))) {
    FiscalDocumentoRepository(fd).marcarComoCancelado(documento.id, motivo, protocolo, r.xml, {}, {}, evento,
                                                      devidoPelaVenda);
    out.cancelada = true;
  } else if (r.sucesso && r.cStat == QStringLiteral("155")) {
    // registered out of time: the authority holds the document cancelled, so it is recorded so
    // (never sent again)
    FiscalDocumentoRepository(fd).marcarComoCancelado(documento.id, motivo, protocolo, r.xml, r.cStat, r.motivo, evento,
                                                      devidoPelaVenda);
    out.cancelada = out.foraDoPrazo = true;
  }
  return out;
}

int cancelarNotasDeVendasDesfeitas(const std::shared_ptr<Database>& db, OutboxPort& outbox,
                                   CancelamentoFiscalPort& porta) {
  const std::optional<EmpresaModel> empresa = EmpresaRepository(db).getEmpresaPrincipal();
  // Without a company the pass has nothing to look for and returns 0, where cancelar would throw.
  if (!empresa) return 0;
  FiscalDocumentoRepository::Dependencias fd;
  fd.database = db;
  fd.outbox = &outbox;
  const FiscalDocumentoRepository documentos(fd);
  int canceladas = 0;
  // The list is taken once, before the loop: a cancellation that falls due during the pass waits
  // for the next one.
  for (const QString& id : documentos.idsComCancelamentoDevido(empresa->id)) {
    const std::optional<FiscalDocumentoModel> doc = documentos.obterCabecalhoPorId(id);
    // Each note is read again because its status may have changed since the list was made; only
    // one still authorised is sent.
    if (!doc || doc->statusFiscal != StatusDocumentoFiscal::autorizado) continue;
    // A missing sale row or sale id gives an empty number, which affects only the texts below.
    const QString numeroVenda =
        cfvTexto(db->rawQuery(QStringLiteral("SELECT numero_venda FROM vendas WHERE id = ? LIMIT 1"),
                              {doc->vendaId.value_or(QString())})
                     .value(0),
                 "numero_venda");
    // One try per note: a throw, such as cancelar's when the hold is taken, is logged and the loop
    // goes on to the next id.
    try {
      // This justification has 36 characters even with an empty number, so cancelar adds no suffix
      // to it.
      const Desfecho d =
          cancelar(db, outbox, porta, *doc,
                   QStringLiteral("Venda #") + numeroVenda + QStringLiteral(" cancelada no estabelecimento"),
                   QStringLiteral("Cancelamento da venda #") + numeroVenda, true);
      if (d.cancelada) {
        ++canceladas;
        Log::info(QStringLiteral("[FILA FISCAL] %1 da venda cancelada #%2 cancelada na SEFAZ %3.")
                      .arg(cfvRotulo(*doc), numeroVenda, d.mensagem));
        continue;
      }
      // Logged for an outage and a refusal alike. The test for an unreachable authority must stay
      // ahead of registrarCancelamentoRecusado, or an outage would be recorded as a refusal.
      Log::warn(QStringLiteral("[FILA FISCAL] Cancelamento da %1 da venda #%2 não homologado: %3")
                    .arg(cfvRotulo(*doc), numeroVenda, d.mensagem));
      // the authority out of reach: the rest waits for the next pass
      if (d.cStat == QLatin1String("999") || d.cStat.isEmpty()) break;
      // refused by the authority (its window closed, a rejection): the operator decides
      documentos.registrarCancelamentoRecusado(doc->id, d.mensagem);
    } catch (const std::exception& e) {
      Log::warn(QStringLiteral("[FILA FISCAL] Cancelamento da nota da venda #%1 não enviado: %2")
                    .arg(numeroVenda, QString::fromUtf8(e.what())));
    }
  }
  // Counts homologated notes only: with five owed, two cancelled and the authority lost at the
  // third, the result is 2.
  return canceladas;
}

}  // namespace CancelamentoFiscalDaVenda
