/*
 * Drives TEF client programs through text files of "key = value" lines: a request is renamed into
 * one folder and its answer is polled for in another. CRT (sale), CNC (cancellation) and ATV
 * (check) requests first collect a leftover answer, then publish and wait; CNF and NNC, which
 * settle a sale, only wait until the client has taken the file. Each exchange holds one
 * process-wide lock from start to end. Answers that belong to another request are kept in memory
 * by identifier, where a later status query or settlement finds them. The concrete adapters supply
 * a profile with folders, keys and texts.
 */
#include "services/payments/tef/tef_arquivo_adapter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringDecoder>

#include <cmath>

#include <mutex>
#include <stdexcept>

#include "core/utils/currency_formatter.h"
#include "core/utils/log.h"
#include "core/utils/trava.h"
#include "core/utils/uuid_util.h"

namespace {

// IntPos.001 names both the request and the answer; only the folder tells them apart, so the two
// folders must differ. IntPos.tmp holds a request while it is being written, and IntPos.ret one
// that was taken back before the client read it.
const QString kRequisicao = QStringLiteral("IntPos.001");
const QString kTemporario = QStringLiteral("IntPos.tmp");
const QString kStatus = QStringLiteral("IntPos.Sts");
const QString kRetirada = QStringLiteral("IntPos.ret");

// The file names are fixed, so two exchanges at once would take each other's files.
Trava& mutexTroca() {
  // A function-local static is built once, on first use, even when several threads arrive
  // together. It is shared by all the adapters of the process, whatever client they drive.
  static Trava m{"tef_arquivo_adapter:m"};
  return m;
}

QString caminho(const QString& pasta, const QString& nome) { return pasta + QDir::separator() + nome; }

// Deletion is best effort: a file the client holds open may stay, and the caller goes on without
// being told.
void apagarComTolerancia(const QString& arquivo) {
  try {
    if (QFileInfo::exists(arquivo)) QFile::remove(arquivo);
  } catch (...) {
  }
}

// Missing parent folders are created too. A failure is thrown, and callers run this before they
// publish, so no request is out when it happens.
void garantirPasta(const QString& pasta) {
  if (QFileInfo(pasta).isDir()) return;
  if (!QDir().mkpath(pasta))
    throw std::runtime_error(QStringLiteral("não foi possível criar a pasta %1").arg(pasta).toStdString());
}

// Latin-1 lines of a file; throws when it cannot be read.
QStringList lerLatin1(const QString& arquivo) {
  QFile f(arquivo);
  if (!f.open(QIODevice::ReadOnly))
    throw std::runtime_error(QStringLiteral("não foi possível ler %1: %2").arg(arquivo, f.errorString()).toStdString());
  // Latin-1 gives every byte a character, so decoding cannot fail. A carriage return before the
  // line feed stays on the line; the parsing functions trim it away.
  const QString texto = QString::fromLatin1(f.readAll());
  return texto.split(QLatin1Char('\n'));
}

// The status file as strict UTF-8; none when it is missing, locked or not valid.
std::optional<QStringList> lerStatus(const QString& arquivo) {
  QFile f(arquivo);
  if (!f.open(QIODevice::ReadOnly)) return std::nullopt;
  const QByteArray bytes = f.readAll();
  // Stateless makes a character cut off at the end of the bytes an error instead of something held
  // for a next call, so a half-written status is skipped and read again on a later pass. The
  // decoding runs when the result is converted to QString, so hasError() has to be asked after
  // that.
  QStringDecoder dec(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  const QString texto = dec.decode(bytes);
  if (dec.hasError()) return std::nullopt;
  return texto.split(QLatin1Char('\n'));
}

// The first key present (present and blank gives the empty text and stops).
std::optional<QString> primeiraChave(const QMap<QString, QString>& m, const QStringList& chaves) {
  // The list is in order of preference: for 733-000 then 732-000, a map that holds both gives the
  // value of 733-000.
  for (const QString& c : chaves)
    if (m.contains(c)) return m.value(c);
  return std::nullopt;
}

// Keeps a missing key apart from a blank one, which QMap::value alone does not.
std::optional<QString> chave(const QMap<QString, QString>& m, const QString& c) {
  if (m.contains(c)) return m.value(c);
  return std::nullopt;
}

// Answers that arrived while another request waited, by the request they name: the client
// still expects that request's confirmation or undo.
struct RespostasAlheias {
  // Always the inner lock: some callers already hold mutexTroca() when they take it, and no code
  // here takes mutexTroca() while holding this one. Reversing that order could deadlock.
  Trava m{"tef_arquivo_adapter:m"};
  // Raw lines, held in memory only and gone when the process ends. Reading an entry does not
  // remove it, so a status query and a later settlement can both use it. A second answer with the
  // same identifier replaces the first.
  QHash<QString, QStringList> porRequisicao;
};
RespostasAlheias& respostasAlheias() {
  static RespostasAlheias r;
  return r;
}

// Returns a copy, so the caller works on the lines after the lock is released. A blank identifier
// finds nothing, in step with guardarRespostaAlheia, which does not store one.
std::optional<QStringList> respostaGuardada(const QString& identificador) {
  if (identificador.isEmpty()) return std::nullopt;
  RespostasAlheias& r = respostasAlheias();
  std::lock_guard trava(r.m);
  const auto it = r.porRequisicao.constFind(identificador);
  if (it == r.porRequisicao.constEnd()) return std::nullopt;
  return *it;
}

// Upper case without accents, for the clients' free texts.
QString semAcento(const QString& texto) {
  // Form D splits an accented letter into the letter and its mark, and the marks are then dropped:
  // "já" becomes "JA" and "ç" becomes "C", whichever way the client encoded the accent.
  QString d = texto.normalized(QString::NormalizationForm_D);
  QString r;
  for (const QChar c : d)
    if (c.category() != QChar::Mark_NonSpacing) r.append(c);
  return r.toUpper();
}

}  // namespace

// Walks back over blank lines, so the last line with text decides: its key must be 999-999,
// whatever the value. An answer ending in "999-999 = 0" and an empty line is whole; one ending in
// "012-000 = 123" is still being written or was cut short. An empty file is not whole.
bool TefArquivoAdapter::respostaInteira(const QStringList& linhas) {
  for (auto it = linhas.crbegin(); it != linhas.crend(); ++it) {
    const QString l = it->trimmed();
    if (l.isEmpty()) continue;
    const qsizetype eq = l.indexOf(QLatin1Char('='));
    return eq > 0 && l.left(eq).trimmed() == QStringLiteral("999-999");
  }
  return false;
}

// Empties the answer file before a new request goes out. A whole answer is stored under its own
// identifier, a partial one is logged and dropped, and the file is deleted only after that. A file
// that cannot be read stays where it is, and the error does not reach the caller. The caller holds
// mutexTroca().
void TefArquivoAdapter::recolherResposta(const QString& respArquivo) {
  if (!QFileInfo::exists(respArquivo)) return;
  try {
    const QStringList linhas = lerLatin1(respArquivo);
    const QMap<QString, QString> mapa = parsearLinhas(linhas);
    if (respostaInteira(linhas))
      guardarRespostaAlheia(mapa, linhas);
    else
      Log::warn(perfil_.tag + QStringLiteral(" Resposta incompleta da requisição ") +
                mapa.value(QStringLiteral("001-000")).trimmed() +
                QStringLiteral(" descartada; a tentativa dela segue pendente de conciliação."));
    apagarComTolerancia(respArquivo);
  } catch (const std::exception& e) {
    Log::warn(perfil_.tag + QStringLiteral(" Resposta anterior não lida: ") + QString::fromUtf8(e.what()));
  }
}

// The trimmed identifier must match exactly; the command is compared without regard to case, and
// only when the answer carries one. For CRT and 012345, an answer with 001-000 = 012345 and no
// 000-000 belongs to the request, while one with 000-000 = CNC does not.
bool TefArquivoAdapter::daRequisicao(const QMap<QString, QString>& mapa, const QString& comando,
                                     const QString& identificador) {
  if (mapa.value(QStringLiteral("001-000")).trimmed() != identificador) return false;
  const auto c = chave(mapa, QStringLiteral("000-000"));
  return !c || c->trimmed().compare(comando, Qt::CaseInsensitive) == 0;
}

// Takes a comma or a point as the decimal mark: "25,99" becomes 25.99 and then 2599. The rounding
// matters because 19.99 * 100 falls just below 1999 in floating point, and a plain cast would give
// 1998. With a thousands separator, "1.234,56" becomes "1.234.56", which does not parse and gives
// none.
std::optional<qint64> TefArquivoAdapter::centavosDoTexto(const QString& texto) {
  QString t = texto.trimmed();
  t.replace(QLatin1Char(','), QLatin1Char('.'));
  bool ok = false;
  const double v = t.toDouble(&ok);
  if (!ok) return std::nullopt;
  return std::llround(v * 100);
}

// Logs the main fields before storing, because an answer without an identifier cannot be filed and
// the log is then what remains of it.
void TefArquivoAdapter::guardarRespostaAlheia(const QMap<QString, QString>& mapa, const QStringList& linhas) {
  const QString outra = mapa.value(QStringLiteral("001-000")).trimmed();
  Log::warn(perfil_.tag + QStringLiteral(" Resposta de outra requisição (") +
            mapa.value(QStringLiteral("000-000")).trimmed() + QLatin1Char(' ') +
            (outra.isEmpty() ? QStringLiteral("sem identificador") : outra) + QStringLiteral(", 009-000 = ") +
            mapa.value(QStringLiteral("009-000")).trimmed() + QStringLiteral(", valor ") +
            mapa.value(QStringLiteral("003-000")).trimmed() + QStringLiteral(", NSU ") +
            mapa.value(QStringLiteral("012-000")).trimmed() +
            QStringLiteral(") ignorada; guardada para o desfazimento da sua própria requisição."));
  if (outra.isEmpty()) return;
  RespostasAlheias& r = respostasAlheias();
  std::lock_guard trava(r.m);
  r.porRequisicao.insert(outra, linhas);
}

// Settles an uncertain attempt from a leftover or stored answer, without sending anything to the
// client. The attempt comes back unchanged whenever that answer does not decide it: none was
// found, it belongs to another command, it approves another amount, or it has code 0 without the
// rest of an approval.
PagamentoTransacaoModel TefArquivoAdapter::consultarStatus(const PagamentoIntegracaoModel& integracao,
                                                           const PagamentoTransacaoModel& transacao) {
  // only an attempt left without its answer learns it from a late one
  if (transacao.status != PaymentTransactionStatus::UNKNOWN &&
      transacao.status != PaymentTransactionStatus::RECONCILIATION_REQUIRED)
    return transacao;
  // a confirmed sale whose cancellation went unanswered still stands until a CNC says
  // otherwise: the client cannot be asked, the cancellation is asked again
  if (transacao.tefStatusConfirmacao == QStringLiteral("CONFIRMADO"))
    return transacao.copyWith({.status = PaymentTransactionStatus::APPROVED, .atualizadoEm = ctx_.agora()});
  {
    // an answer left in the folder by a run that ended while the client worked
    std::lock_guard trava(mutexTroca());
    recolherResposta(caminho(dirResp(integracao), kRequisicao));
  }
  // The folder lock is already released here. recolherResposta has filed a leftover answer under
  // its own identifier, so this one lookup covers both an answer found just now and one that
  // arrived while another request was waiting.
  const auto linhas = respostaGuardada(transacao.providerTransactionId.value_or(QString()));
  if (!linhas) return transacao;
  const QMap<QString, QString> mapa = parsearLinhas(*linhas);
  if (!daRequisicao(mapa, QStringLiteral("CRT"), *transacao.providerTransactionId)) return transacao;
  PagamentoTransacaoModel r = transacao;
  const auto valor = chave(mapa, QStringLiteral("003-000"));
  const bool aprovada = aprovacaoInteira(mapa);
  // An attempt for 2599 cents whose late answer approves "20,00" stays uncertain, since 2000 is
  // not what was charged. valor holds a value here because aprovacaoInteira requires 003-000.
  if (aprovada && centavosDoTexto(*valor) != transacao.amountCents) return transacao;
  if (!aprovada && mapa.value(QStringLiteral("009-000")).trimmed() == QStringLiteral("0")) return transacao;
  r.status = aprovada ? PaymentTransactionStatus::APPROVED : PaymentTransactionStatus::DECLINED;
  r.authorizationCode = chave(mapa, QStringLiteral("011-000"));
  r.nsu = chave(mapa, QStringLiteral("012-000"));
  r.cardBrand = primeiraChave(mapa, {QStringLiteral("733-000"), QStringLiteral("732-000")});
  r.errorMessage =
      aprovada ? std::nullopt
               : std::optional<QString>(primeiraChave(mapa, perfil_.chavesMensagemCrt).value_or(perfil_.recusaPadrao));
  QJsonObject bruto;
  for (auto it = mapa.cbegin(); it != mapa.cend(); ++it) bruto.insert(it.key(), it.value());
  r.rawResponseJson = QString::fromUtf8(QJsonDocument(bruto).toJson(QJsonDocument::Compact));
  // A late approval still needs its CNF or NNC; a decline leaves nothing to settle.
  r.tefStatusConfirmacao = aprovada ? QStringLiteral("PENDENTE_CONFIRMACAO") : QStringLiteral("NAO_APLICAVEL");
  return r;
}

TefArquivoAdapter::TefArquivoAdapter(TefArquivoPerfil perfil, PagamentoProvedorContexto contexto)
    : perfil_(std::move(perfil)), ctx_(std::move(contexto)) {}

// Splits at the first equals sign, so a value may hold others: "030-000 = A=B" gives 030-000 and
// "A=B". Lines without a key are skipped, double quotes are removed wherever they stand, and a
// repeated key keeps its last value. The map is ordered by key, so code that needs the order of
// the lines has to read the raw lines.
QMap<QString, QString> TefArquivoAdapter::parsearLinhas(const QStringList& linhas) {
  QMap<QString, QString> m;
  for (const QString& l : linhas) {
    const qsizetype eq = l.indexOf(QLatin1Char('='));
    if (eq <= 0) continue;
    const QString k = l.left(eq).trimmed();
    QString v = l.mid(eq + 1);
    v.remove(QLatin1Char('"'));
    m.insert(k, v.trimmed());
  }
  return m;
}

// The sign is set aside before the division, because -5 / 100 is 0 and would lose it: -5 gives
// "-0,05". The remainder is padded to two digits, so 5 gives "0,05" and not "0,5"; 2599 gives
// "25,99".
QString TefArquivoAdapter::valorTexto(qint64 centavos) {
  const QString sinal = centavos < 0 ? QStringLiteral("-") : QString();
  const qint64 a = centavos < 0 ? -centavos : centavos;
  return sinal + QString::number(a / 100) + QLatin1Char(',') +
         QStringLiteral("%1").arg(a % 100, 2, 10, QLatin1Char('0'));
}

// Looks for parts of the upper-cased name, and the first match wins: a name with both CREDIT and
// PIX gives 2. "vale_refeicao" gives 4, and a name that matches nothing, such as "DEBITO", gives
// 3.
QString TefArquivoAdapter::codigoTipoPagamento(const QString& tipo) {
  const QString t = tipo.toUpper();
  if (t.contains(QStringLiteral("CREDIT"))) return QStringLiteral("2");
  if (t.contains(QStringLiteral("PIX"))) return QStringLiteral("11");
  if (t.contains(QStringLiteral("VOUCHER")) || t.contains(QStringLiteral("ALIMENTA")) ||
      t.contains(QStringLiteral("REFEICA")))
    return QStringLiteral("4");
  return QStringLiteral("3");
}

// Keeps only the ASCII digits of the sale id: "a1b2-34" gives "1234". Without a sale id the
// request's own identifier is used.
QString TefArquivoAdapter::referenciaVenda(const std::optional<QString>& saleId, const QString& identificador) {
  if (!saleId) return identificador;
  QString d;
  for (const QChar c : *saleId)
    if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) d.append(c);
  return d;
}

// Takes the 029- lines in file order and switches from the store copy to the client copy at the
// first line that names the client's copy; that line opens the client copy. The switch happens
// once, so later lines all go to the client. The pair is returned as client first, store second,
// and the caller unpacks it in that order.
std::pair<QString, QString> TefArquivoAdapter::separarComprovante(const QStringList& linhas) {
  QString loja, cliente;
  bool naViaCliente = false;
  for (const QString& l : linhas) {
    if (!l.startsWith(QStringLiteral("029-")) || !l.contains(QLatin1Char('='))) continue;
    QString v = l.mid(l.indexOf(QLatin1Char('=')) + 1);
    v.remove(QLatin1Char('"'));
    v = v.trimmed();
    const QString u = v.toUpper();
    if (!naViaCliente && (u.contains(QStringLiteral("VIA DO CLIENTE")) || u.contains(QStringLiteral("VIA CLIENTE"))))
      naViaCliente = true;
    (naViaCliente ? cliente : loja) += v + QLatin1Char('\n');
  }
  // A copy without lines takes the text of the other: when no line names the client's copy,
  // everything is in loja and both copies are the same. Without any 029- line both are empty.
  return {cliente.isEmpty() ? loja : cliente, loja.isEmpty() ? cliente : loja};
}

// A blank or space-only setting falls back to the profile's folder, and dirResp does the same for
// answers. An exchange has to take its folders from these two methods, or it would write in one
// place and the client would look in another.
QString TefArquivoAdapter::dirReq(const PagamentoIntegracaoModel& i) const {
  const QString v = i.tefCaminhoRequisicao.trimmed();
  return v.isEmpty() ? perfil_.reqPadrao : v;
}

QString TefArquivoAdapter::dirResp(const PagamentoIntegracaoModel& i) const {
  const QString v = i.tefCaminhoResposta.trimmed();
  return v.isEmpty() ? perfil_.respPadrao : v;
}

// The last six digits of the clock in milliseconds, padded with zeros: a clock ending in 5012345
// gives "012345". The padding keeps the identifier a fixed width, and it is compared as text, so
// the leading zeros count.
QString TefArquivoAdapter::novoIdentificador() const {
  return QStringLiteral("%1").arg(ctx_.agora().toMSecsSinceEpoch() % 1000000, 6, 10, QLatin1Char('0'));
}

// The waits measure time on the context's clock, the same one that stamps the records.
qint64 TefArquivoAdapter::decorridoMs(const QDateTime& inicio) const { return inicio.msecsTo(ctx_.agora()); }

// The client shows that it took a request by making the file disappear. The file is checked before
// the time, so an empty folder gives true at once, even with a limit of 0; false means the request
// was still there at the limit.
bool TefArquivoAdapter::aguardarLeitura(const QString& pasta, qint64 prazoMs) {
  const QString req = caminho(pasta, kRequisicao);
  const QDateTime inicio = ctx_.agora();
  while (QFileInfo::exists(req)) {
    if (decorridoMs(inicio) >= prazoMs) return false;
    ctx_.pausar(kIntervaloMs);
  }
  return true;
}

bool TefArquivoAdapter::retirarRequisicao(const QString& pasta) {
  const QString ret = caminho(pasta, kRetirada);
  // QFile::rename does not overwrite, so an older IntPos.ret has to go first. If it stayed, the
  // rename below would fail and the caller would believe the client had taken the request.
  apagarComTolerancia(ret);
  // a rename is atomic: when it succeeds the client had not taken the request
  if (!QFile::rename(caminho(pasta, kRequisicao), ret)) return false;
  apagarComTolerancia(ret);
  Log::warn(perfil_.tag + QStringLiteral(" Requisição não lida pelo cliente TEF foi retirada de ") + pasta + '.');
  return true;
}

// Waits for the folder to be free, writes the whole text under the temporary name and renames it.
// Failures are thrown with nothing published, so a caller that catches one knows the client did
// not get this request. The caller holds mutexTroca(), because the temporary name is shared by all
// requests.
void TefArquivoAdapter::publicar(const QString& pasta, const QStringList& linhas) {
  if (!aguardarLeitura(pasta, kPrazoLeituraMs))
    throw std::runtime_error(
        QStringLiteral("a requisição anterior (IntPos.001) ainda não foi lida pelo cliente TEF").toStdString());
  QString texto;
  for (const QString& l : linhas) texto += l + QLatin1Char('\n');
  const QString tmp = caminho(pasta, kTemporario);
  {
    QFile f(tmp);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
      throw std::runtime_error(
          QStringLiteral("não foi possível gravar %1: %2").arg(tmp, f.errorString()).toStdString());
    // Characters outside Latin-1 are lost here. The size check and the flush catch a short write,
    // as on a full disk, before the file gets the name the client looks for.
    const QByteArray bytes = texto.toLatin1();
    if (f.write(bytes) != bytes.size() || !f.flush())
      throw std::runtime_error(
          QStringLiteral("não foi possível gravar %1: %2").arg(tmp, f.errorString()).toStdString());
    // The handle is released before the rename, since Windows normally refuses to rename a file
    // that is still open.
    f.close();
  }
  // the client only ever sees a whole request; the rename fails rather than replace one
  if (!QFile::rename(tmp, caminho(pasta, kRequisicao))) {
    apagarComTolerancia(tmp);
    throw std::runtime_error(
        QStringLiteral("não foi possível publicar a requisição em %1 (IntPos.001 ocupado)").arg(pasta).toStdString());
  }
}

// Starts from a record that already says unknown and pending, hands it to aoEnviar, then publishes
// and polls. The endings return a copy of that record refined by what was learned, so a lost
// answer leaves the attempt uncertain and not declined. A folder that cannot be created or a
// request that cannot be published is thrown to the caller, and by then aoEnviar has already run.
PagamentoTransacaoModel TefArquivoAdapter::iniciarCobranca(const PagamentoProvedorInterface::Cobranca& cobranca,
                                                           const PagamentoIntegracaoModel& integracao,
                                                           const PagamentoTerminalModel& terminal) {
  const QString id = novoIdentificador();
  PagamentoTransacaoModel base;
  base.id = cobranca.tentativaId.isEmpty() ? UuidUtil::v7() : cobranca.tentativaId;
  base.criadoEm = ctx_.agora();
  base.amountCents = cobranca.amountCents;
  base.empresaId = integracao.empresaId;
  base.idempotencyKey = cobranca.idempotencyKey;
  base.paymentMethodTipo = cobranca.paymentMethodTipo;
  base.provider = PaymentProviderType::TEF;
  base.saleId = cobranca.saleId;
  base.status = PaymentTransactionStatus::UNKNOWN;
  base.terminalId = terminal.id;
  base.installments = 1;
  base.tefSolucao = perfil_.solucao;
  base.tefStatusConfirmacao = QStringLiteral("PENDENTE_CONFIRMACAO");
  // the client may answer it whatever happens here: its undo and reconciliation name this request
  base.providerTransactionId = id;
  base.errorMessage = QStringLiteral("Cobrança enviada ao cliente TEF, sem resposta registrada.");

  const QStringList linhas{QStringLiteral("000-000 = CRT"),
                           QStringLiteral("001-000 = ") + id,
                           QStringLiteral("002-000 = ") + referenciaVenda(cobranca.saleId, id),
                           QStringLiteral("003-000 = ") + valorTexto(cobranca.amountCents),
                           QStringLiteral("004-000 = 0"),
                           QStringLiteral("706-000 = ") + codigoTipoPagamento(cobranca.paymentMethodTipo),
                           QStringLiteral("999-999 = 0")};
  if (cobranca.onStatus) cobranca.onStatus(perfil_.textoEnvio);
  // stored before the exchange is held: no lock of ours over a database write
  if (cobranca.aoEnviar) cobranca.aoEnviar(base);

  std::lock_guard trava(mutexTroca());
  const QString req = dirReq(integracao);
  const QString resp = dirResp(integracao);
  garantirPasta(req);
  garantirPasta(resp);
  const QString respArquivo = caminho(resp, kRequisicao);
  const QString stsArquivo = caminho(resp, kStatus);
  // an answer still there is another request's (a run that ended while the client worked):
  // kept for that request's undo, never thrown away unread
  recolherResposta(respArquivo);
  // Otherwise the last status text of an earlier exchange would be shown as progress of this sale.
  apagarComTolerancia(stsArquivo);
  publicar(req, linhas);

  // The time starts after the publication, so waiting for an earlier request to be read does not
  // shorten this sale.
  const QDateTime inicio = ctx_.agora();
  QString ultima;
  std::optional<QDateTime> incompletaDesde;
  while (decorridoMs(inicio) < kPrazoVendaMs) {
    if (QFileInfo::exists(stsArquivo)) {
      if (const auto sts = lerStatus(stsArquivo)) {
        const QString msg = primeiraChave(parsearLinhas(*sts), perfil_.chavesStatus).value_or(QString());
        // The status file stays in the folder and is read again on each pass; comparing with the
        // last text reports a message once, until it changes.
        if (!msg.trimmed().isEmpty() && msg != ultima) {
          ultima = msg;
          if (cobranca.onStatus) cobranca.onStatus(msg);
        }
      }
    }
    if (QFileInfo::exists(respArquivo)) {
      try {
        const QStringList resposta = lerLatin1(respArquivo);
        if (!respostaInteira(resposta)) {
          // still being written, or cut short by the client's end: only a whole answer counts
          if (!incompletaDesde) incompletaDesde = ctx_.agora();
          // Counted from the moment the answer was first seen incomplete, not from the start of
          // the sale. Leaving the loop here keeps incompletaDesde set, and that selects the
          // message after it.
          if (decorridoMs(*incompletaDesde) >= kPrazoRespostaInteiraMs) break;
          ctx_.pausar(kIntervaloMs);
          continue;
        }
        incompletaDesde.reset();
        // Removed as soon as it is read, so that neither the next pass nor the next request meets
        // the same answer again.
        apagarComTolerancia(respArquivo);
        const QMap<QString, QString> mapa = parsearLinhas(resposta);
        // a late answer to an earlier request is that request's, never this sale's payment
        if (!daRequisicao(mapa, QStringLiteral("CRT"), id)) {
          // The loop goes on with the time that is left, since the answer to this sale may still
          // come.
          guardarRespostaAlheia(mapa, resposta);
        } else {
          apagarComTolerancia(stsArquivo);
          PagamentoTransacaoModel t = interpretarResposta(base, resposta, mapa);
          const auto valor = chave(mapa, QStringLiteral("003-000"));
          const auto aprovado = valor ? TefArquivoAdapter::centavosDoTexto(*valor) : std::nullopt;
          // For a charge of 2599 cents, "25,99" passes and "20,00" is sent to reconciliation. An
          // empty optional also compares unequal to the amount. The confirmation status stays
          // PENDENTE_CONFIRMACAO, as copied from base, so the transaction can still be confirmed
          // or undone.
          if (t.status == PaymentTransactionStatus::APPROVED && aprovado != cobranca.amountCents) {
            Log::warn(perfil_.tag + QStringLiteral(" Resposta da requisição ") + id + QStringLiteral(" aprovou ") +
                      *valor + QStringLiteral(" para uma cobrança de ") + valorTexto(cobranca.amountCents) +
                      QStringLiteral("; mantida para conciliação."));
            t.status = PaymentTransactionStatus::RECONCILIATION_REQUIRED;
            t.errorMessage = QStringLiteral(
                                 "O TEF aprovou %1 para uma cobrança de %2. Confira o comprovante "
                                 "antes de seguir: a transação precisa de conciliação.")
                                 .arg(aprovado ? CurrencyFormatter::formatCentavos(*aprovado) : *valor,
                                      CurrencyFormatter::formatCentavos(cobranca.amountCents));
          }
          return t;
        }
      } catch (const std::exception& e) {
        // A file that the client still keeps locked ends up here; after the pause it is tried
        // again, until the sale's time is over.
        Log::warn(perfil_.tag + QStringLiteral(" Erro ao ler resposta: ") + QString::fromUtf8(e.what()));
      }
    }
    ctx_.pausar(kIntervaloMs);
  }
  // a request the client never took must not be charged later, when nobody waits for it
  retirarRequisicao(req);

  // Whether or not the request could be withdrawn, the attempt keeps the unknown and pending state
  // it was stored with. Only the message separates a partial answer from none at all.
  PagamentoTransacaoModel t = base;
  if (incompletaDesde) {
    Log::warn(perfil_.tag + QStringLiteral(" Resposta incompleta da requisição ") + id +
              QStringLiteral("; a transação fica pendente de conciliação."));
    t.errorMessage = QStringLiteral(
        "A resposta do TEF chegou incompleta: não se sabe se o cartão foi cobrado. A transação "
        "fica pendente de conciliação e será desfeita se não for usada.");
  } else {
    t.errorMessage = perfil_.timeoutVenda;
  }
  return t;
}

// The amount only has to be readable here. Comparing it with the amount charged is left to the
// callers, which treat a difference as uncertain and not as a decline.
bool TefArquivoAdapter::aprovacaoInteira(const QMap<QString, QString>& mapa) {
  // an approval names its command and the amount it took; without them it is nobody's payment
  return mapa.value(QStringLiteral("009-000")).trimmed() == QStringLiteral("0") &&
         mapa.contains(QStringLiteral("000-000")) && mapa.contains(QStringLiteral("003-000")) &&
         centavosDoTexto(mapa.value(QStringLiteral("003-000"))).has_value();
}

// Code 0 with a command and a readable amount approves, code 0 without them goes to
// reconciliation, and anything else declines. The result is a copy of base, so it keeps the
// request identifier and PENDENTE_CONFIRMACAO; only the decline replaces the latter. The amount in
// the answer is not compared with the charge here: iniciarCobranca does that next.
PagamentoTransacaoModel TefArquivoAdapter::interpretarResposta(const PagamentoTransacaoModel& base,
                                                               const QStringList& linhas,
                                                               const QMap<QString, QString>& mapa) const {
  const bool zero = mapa.value(QStringLiteral("009-000")).trimmed() == QStringLiteral("0");
  const bool aprovada = aprovacaoInteira(mapa);
  PagamentoTransacaoModel t = base;
  // base carries the text for a sale without an answer, which no longer applies.
  t.errorMessage.reset();
  t.externalReference = chave(mapa, QStringLiteral("012-000"));
  t.authorizationCode = chave(mapa, QStringLiteral("011-000"));
  t.nsu = chave(mapa, QStringLiteral("012-000"));
  t.cardBrand = primeiraChave(mapa, {QStringLiteral("733-000"), QStringLiteral("732-000")});
  // This field holds the acquirer text of the answer, or the profile's default. It is kept because
  // the settlement and the cancellation send it back to the client as 010-000.
  t.beneficiaryDocument = primeiraChave(mapa, perfil_.chavesAdquirente);
  if (!t.beneficiaryDocument) t.beneficiaryDocument = perfil_.adquirentePadrao;
  QJsonObject bruto;
  for (auto it = mapa.cbegin(); it != mapa.cend(); ++it) bruto.insert(it.key(), it.value());
  t.rawResponseJson = QString::fromUtf8(QJsonDocument(bruto).toJson(QJsonDocument::Compact));
  if (aprovada) {
    t.status = PaymentTransactionStatus::APPROVED;
  } else if (zero) {
    // success code without what makes it an approval: the card may have been charged
    t.status = PaymentTransactionStatus::RECONCILIATION_REQUIRED;
    t.errorMessage = QStringLiteral(
        "O TEF respondeu aprovação sem o comando ou o valor cobrado. A transação precisa de conciliação "
        "e será desfeita se não for usada.");
  } else {
    t.status = PaymentTransactionStatus::DECLINED;
    t.tefStatusConfirmacao = QStringLiteral("NAO_APLICAVEL");
    t.errorMessage = primeiraChave(mapa, perfil_.chavesMensagemCrt).value_or(perfil_.recusaPadrao);
  }
  // Read from the raw lines and not from the map, which would sort the receipt by key and drop
  // repeated lines. This is done for every outcome, so a decline can carry receipt text too.
  const auto [cliente, loja] = separarComprovante(linhas);
  t.viaCliente = cliente;
  t.viaEstabelecimento = loja;
  return t;
}

// CNF confirms and NNC undoes. Both go out under the identifier of the sale's own request, which
// is how the client knows the sale they settle; a new one is made only when the attempt has none.
// True means that the client took the file, not that it answered. Failures are logged and returned
// as false, so the caller can try again.
bool TefArquivoAdapter::enviarFinalizacao(const PagamentoIntegracaoModel& integracao,
                                          const PagamentoTransacaoModel& transacao, bool confirmar) {
  std::lock_guard trava(mutexTroca());
  const QString rotulo = confirmar ? QStringLiteral("CNF") : QStringLiteral("NNC");
  try {
    const QString req = dirReq(integracao);
    garantirPasta(req);
    const QString id = transacao.providerTransactionId && !transacao.providerTransactionId->isEmpty()
                           ? *transacao.providerTransactionId
                           : novoIdentificador();
    QStringList linhas{QStringLiteral("000-000 = ") + rotulo, QStringLiteral("001-000 = ") + id};
    // an attempt that timed out learns its network fields from its late answer, when one came
    std::optional<QString> rede = transacao.beneficiaryDocument;
    std::optional<QString> nsu = transacao.nsu;
    // Fills only what the attempt lacks. A sale that timed out has no NSU; if its answer came
    // later with 012-000 = 123 and was stored under the same identifier, 123 is sent here. Values
    // already in the attempt are not replaced.
    if (const auto tardia = respostaGuardada(id); tardia && (!rede || !nsu)) {
      const QMap<QString, QString> mapa = parsearLinhas(*tardia);
      if (!rede) rede = primeiraChave(mapa, perfil_.chavesAdquirente);
      if (!nsu) nsu = chave(mapa, QStringLiteral("012-000"));
    }
    if (rede) linhas << QStringLiteral("010-000 = ") + *rede;
    if (nsu) linhas << QStringLiteral("012-000 = ") + *nsu;
    linhas << QStringLiteral("999-999 = 0");
    publicar(req, linhas);
    // sent only once the client has taken it; an unread one is taken back so that a later
    // attempt does not find the folder occupied
    if (!aguardarLeitura(req, kPrazoLeituraMs) && retirarRequisicao(req))
      throw std::runtime_error("o cliente TEF não leu a requisição no tempo limite");
    Log::info((confirmar ? perfil_.logCnf : perfil_.logNnc).arg(transacao.id, id));
    return true;
  } catch (const std::exception& e) {
    Log::warn(perfil_.tag +
              (confirmar ? QStringLiteral(" Erro ao enviar CNF: ") : QStringLiteral(" Erro ao enviar NNC: ")) +
              QString::fromUtf8(e.what()));
    return false;
  }
}

bool TefArquivoAdapter::confirmarTransacao(const PagamentoIntegracaoModel& integracao,
                                           const PagamentoTransacaoModel& transacao) {
  return enviarFinalizacao(integracao, transacao, true);
}

bool TefArquivoAdapter::desfazerTransacao(const PagamentoIntegracaoModel& integracao,
                                          const PagamentoTransacaoModel& transacao) {
  return enviarFinalizacao(integracao, transacao, false);
}

// Goes out under a new identifier, because it is a request of its own; the payment is described by
// its amount and by the acquirer, authorization and NSU fields the record has. The result is
// uncertain whenever the client may have acted without a clear answer, so that a refund that did
// happen is not reported as refused.
TefAdapterInterface::Cancelamento TefArquivoAdapter::cancelarTransacao(const PagamentoIntegracaoModel& integracao,
                                                                       const PagamentoTransacaoModel& transacao) {
  std::lock_guard trava(mutexTroca());
  try {
    const QString req = dirReq(integracao);
    const QString resp = dirResp(integracao);
    garantirPasta(req);
    const QString id = novoIdentificador();
    QStringList linhas{QStringLiteral("000-000 = CNC"), QStringLiteral("001-000 = ") + id,
                       QStringLiteral("002-000 = ") + referenciaVenda(transacao.saleId, id),
                       QStringLiteral("003-000 = ") + valorTexto(transacao.amountCents)};
    if (transacao.beneficiaryDocument) linhas << QStringLiteral("010-000 = ") + *transacao.beneficiaryDocument;
    if (transacao.authorizationCode) linhas << QStringLiteral("011-000 = ") + *transacao.authorizationCode;
    if (transacao.nsu) linhas << QStringLiteral("012-000 = ") + *transacao.nsu;
    linhas << QStringLiteral("999-999 = 0");
    const QString respArquivo = caminho(resp, kRequisicao);
    recolherResposta(respArquivo);
    publicar(req, linhas);
    const QDateTime inicio = ctx_.agora();
    std::optional<QDateTime> incompletaDesde;
    // Both sides are cut to whole seconds, so an elapsed time of 1999 ms still counts as 1.
    while (decorridoMs(inicio) / 1000 < kPrazoCancelamentoMs / 1000) {
      if (QFileInfo::exists(respArquivo)) {
        const QStringList resposta = lerLatin1(respArquivo);
        if (!respostaInteira(resposta)) {
          if (!incompletaDesde) incompletaDesde = ctx_.agora();
          // Ends the wait early with incompletaDesde set, which leads to an uncertain result below
          // instead of a withdrawal.
          if (decorridoMs(*incompletaDesde) >= kPrazoRespostaInteiraMs) break;
          ctx_.pausar(kIntervaloMs);
          continue;
        }
        incompletaDesde.reset();
        apagarComTolerancia(respArquivo);
        const QMap<QString, QString> mapa = parsearLinhas(resposta);
        // only this cancellation's own answer says whether it was done
        if (mapa.value(QStringLiteral("000-000")).trimmed().compare(QStringLiteral("CNC"), Qt::CaseInsensitive) == 0 &&
            daRequisicao(mapa, QStringLiteral("CNC"), id)) {
          // an answer of this request that names another amount or NSU is not the refund of this
          // payment: what was cancelled is not known
          const auto valor = chave(mapa, QStringLiteral("003-000"));
          const auto nsu = chave(mapa, QStringLiteral("012-000"));
          // An answer without 003-000 contradicts nothing. One that is present but unreadable
          // gives none, which is unequal to the amount and so counts as another amount. The NSU is
          // compared only when both the answer and the record have one that is not blank.
          const bool outroValor = valor && centavosDoTexto(*valor) != transacao.amountCents;
          const bool outroNsu = nsu && !nsu->trimmed().isEmpty() && transacao.nsu &&
                                !transacao.nsu->trimmed().isEmpty() && nsu->trimmed() != transacao.nsu->trimmed();
          if (outroValor || outroNsu) {
            Log::warn(perfil_.tag + QStringLiteral(" Cancelamento CNC ") + id +
                      QStringLiteral(" respondido com valor ") + valor.value_or(QStringLiteral("?")) +
                      QStringLiteral(" e NSU ") + nsu.value_or(QStringLiteral("?")) + QStringLiteral(" para ") +
                      valorTexto(transacao.amountCents) + QStringLiteral(" e NSU ") +
                      transacao.nsu.value_or(QStringLiteral("?")) + QStringLiteral("; fica pendente de conciliação."));
            return Cancelamento::incerto;
          }
          if (mapa.value(QStringLiteral("009-000")).trimmed() == QStringLiteral("0")) return Cancelamento::feito;
          // a retry after an unanswered one: the client says the money already went back
          const QString texto = semAcento(primeiraChave(mapa, perfil_.chavesMensagemCrt).value_or(QString()));
          // "Transação já cancelada" becomes "TRANSACAO JA CANCELADA" and counts as done although
          // the code is not 0. Reporting a refusal would leave a payment standing that the client
          // has already returned.
          if (texto.contains(QStringLiteral("JA CANCELADA")) || texto.contains(QStringLiteral("JA CANCELADO")))
            return Cancelamento::feito;
          return Cancelamento::recusado;
        }
        guardarRespostaAlheia(mapa, resposta);
      }
      ctx_.pausar(kIntervaloMs);
    }
    // an unread request is taken back: then the client never saw it and nothing was cancelled
    if (!incompletaDesde && retirarRequisicao(req)) return Cancelamento::recusado;
    Log::warn(perfil_.tag + QStringLiteral(" Cancelamento CNC ") + id +
              (incompletaDesde ? QStringLiteral(" com resposta incompleta") : QStringLiteral(" sem resposta")) +
              QStringLiteral("; fica pendente de conciliação."));
    return Cancelamento::incerto;
  } catch (const std::exception& e) {
    Log::warn(perfil_.tag + QStringLiteral(" Erro no cancelamento CNC: ") + QString::fromUtf8(e.what()));
    return Cancelamento::recusado;
  }
}

// Built from the settings alone, with no exchange with the client. The profile's label ends in an
// open bracket that is closed here: terminal 0001 under PayGo gives "TEF PayGo (0001)".
QList<PagamentoTerminalModel> TefArquivoAdapter::sincronizarTerminais(const PagamentoIntegracaoModel& integracao,
                                                                      const QString& empresaId) {
  PagamentoTerminalModel t(empresaId, PaymentProviderType::TEF, integracao.tefNumeroTerminal,
                           perfil_.rotuloTerminal + integracao.tefNumeroTerminal + QLatin1Char(')'));
  t.integrationId = integracao.id;
  t.modelo = perfil_.modeloTerminal;
  t.statusConexao = QStringLiteral("ONLINE");
  t.capacidades = {QStringLiteral("DEBITO"), QStringLiteral("CREDITO"), QStringLiteral("PIX"),
                   QStringLiteral("VOUCHER")};
  t.ultimaVerificacao = ctx_.agora();
  return {t};
}

// Only looks at the folders: it creates none and does not take the exchange lock, so it does not
// wait for a sale in progress. Both folders must exist; one alone still means that the client is
// awaited.
TefIntegrationStatus TefArquivoAdapter::obterStatusInicial(const PagamentoIntegracaoModel& integracao) const {
  if (!integracao.ativo) return TefIntegrationStatus::desabilitado;
  if (QFileInfo(dirReq(integracao)).isDir() && QFileInfo(dirResp(integracao)).isDir())
    return TefIntegrationStatus::componenteLocalizado;
  return TefIntegrationStatus::aguardandoInstalacao;
}

// Sends an ATV, which charges nothing, and adds each step to detalhes, so the result shows how far
// the check got. The exchange lock is held during the whole wait, so a sale requested meanwhile
// starts only after it.
TefDiagnosticResult TefArquivoAdapter::diagnosticarConexao(const PagamentoIntegracaoModel& integracao) {
  std::lock_guard trava(mutexTroca());
  TefDiagnosticResult r;
  r.solucao = QStringLiteral("TEF");
  // Fills the shared result and returns a copy, so the steps gathered so far go along with
  // whichever ending is reached.
  auto fim = [&r](bool ok, TefIntegrationStatus s, const QString& msg, std::optional<QString> dica) {
    r.sucesso = ok;
    r.status = s;
    r.mensagem = msg;
    r.recomendacao = std::move(dica);
    return r;
  };
  const QString req = dirReq(integracao);
  const QString resp = dirResp(integracao);
  r.detalhes << QStringLiteral("1. Verificando plataforma de execução...")
             << QStringLiteral("Plataforma Windows validada.");
  r.detalhes << perfil_.linhaPastas.arg(req, resp);
  try {
    garantirPasta(req);
    garantirPasta(resp);
  } catch (const std::exception& e) {
    // The tip names the folders in use through {REQ} and {RESP}; a profile text without these
    // marks comes out unchanged.
    return fim(
        false, TefIntegrationStatus::aguardandoInstalacao, perfil_.msgPermissao + QString::fromUtf8(e.what()),
        QString(perfil_.dicaPermissao).replace(QStringLiteral("{REQ}"), req).replace(QStringLiteral("{RESP}"), resp));
  }
  r.detalhes << perfil_.linhaPastasOk << perfil_.linhaLimpeza;
  const QString respArquivo = caminho(resp, kRequisicao);
  // Has to come before the ATV goes out: a sale's answer still in the folder is filed for that
  // sale's settlement, and is not left to be met by the wait below.
  recolherResposta(respArquivo);
  apagarComTolerancia(caminho(resp, kStatus));
  r.detalhes << perfil_.linhaEnvio;
  try {
    const QString id = novoIdentificador();
    publicar(req, {QStringLiteral("000-000 = ATV"), QStringLiteral("001-000 = ") + id, QStringLiteral("999-999 = 0")});
  } catch (const std::exception& e) {
    return fim(false, TefIntegrationStatus::erroComunicacao, perfil_.msgFalhaGravacao + QString::fromUtf8(e.what()),
               perfil_.dicaGravacao);
  }
  r.detalhes << perfil_.linhaGravado.arg(req);
  r.detalhes << perfil_.linhaAguardando.arg(caminho(resp, kRequisicao));
  const QDateTime inicio = ctx_.agora();
  std::optional<QMap<QString, QString>> resposta;
  while (decorridoMs(inicio) / 1000 < kPrazoDiagnosticoMs / 1000) {
    if (QFileInfo::exists(respArquivo)) {
      try {
        const QStringList linhas = lerLatin1(respArquivo);
        if (respostaInteira(linhas)) {
          apagarComTolerancia(respArquivo);
          resposta = parsearLinhas(linhas);
          break;
        }
      } catch (const std::exception&) {
        // still being written: the next pass
      }
    }
    ctx_.pausar(kIntervaloMs);
  }
  if (!resposta) {
    // An ATV left in the folder would hold up the next publicar() until its time limit.
    retirarRequisicao(req);
    r.detalhes << perfil_.linhaSemResposta;
    // The copy that fim returns is not used here: solucao is replaced first, and r itself is
    // returned.
    fim(false, TefIntegrationStatus::aguardandoInstalacao, perfil_.msgSemResposta, perfil_.dicaSemResposta);
    r.solucao = perfil_.solucaoSemResposta;
    return r;
  }
  // An answer without 009-000 is read as code 0, and one without 030-000 gets the profile's
  // default text.
  const QString codigo = resposta->contains(QStringLiteral("009-000"))
                             ? resposta->value(QStringLiteral("009-000")).trimmed()
                             : QStringLiteral("0");
  const QString mensagem = resposta->contains(QStringLiteral("030-000"))
                               ? resposta->value(QStringLiteral("030-000")).trimmed()
                               : perfil_.msgAtivoPadrao;
  r.detalhes << perfil_.linhaResposta.arg(codigo, mensagem);
  if (codigo == QStringLiteral("0"))
    return fim(true, TefIntegrationStatus::prontoParaTransacoes, perfil_.msgSucesso, std::nullopt);
  return fim(false, TefIntegrationStatus::erroComunicacao, perfil_.msgRecusa.arg(mensagem, codigo), perfil_.dicaRecusa);
}

namespace {

// The numbered marks in these texts are filled by position in TefArquivoAdapter. linhaResposta
// gets the code and then the message, while msgRecusa gets the message and then the code.
// linhaGravado gets the request folder, linhaAguardando the full path of the answer file, and the
// two log texts the attempt's id and then the request identifier. Swapping marks here swaps the
// values shown.
TefArquivoPerfil perfilPayGo() {
  TefArquivoPerfil p;
  p.solucao = QStringLiteral("PAYGO");
  p.tag = QStringLiteral("[PayGoAdapter]");
  p.reqPadrao = QStringLiteral("C:\\PAYGO\\REQ");
  p.respPadrao = QStringLiteral("C:\\PAYGO\\RESP");
  p.textoEnvio = QStringLiteral("Enviando requisição ao PayGo Windows...");
  // Tried in this order, and the first key present wins: a blank 030-000 hides a filled 710-000,
  // and no progress text is reported on that pass.
  p.chavesStatus = {QStringLiteral("030-000"), QStringLiteral("710-000"), QStringLiteral("711-000")};
  p.chavesMensagemCrt = {QStringLiteral("030-000"), QStringLiteral("710-000")};
  // 731-000 is preferred here when both are present. Whichever is found is later sent back to the
  // client under 010-000.
  p.chavesAdquirente = {QStringLiteral("731-000"), QStringLiteral("010-000")};
  p.recusaPadrao = QStringLiteral("Transação recusada pelo TEF PayGo.");
  // The 120s is plain text and does not follow kPrazoVendaMs, just as the 8s further down does not
  // follow kPrazoDiagnosticoMs. Changing a limit means changing these texts in each profile.
  p.timeoutVenda = QStringLiteral("Tempo limite excedido aguardando resposta do PayGo (Timeout 120s).");
  p.logCnf = QStringLiteral("[PayGoAdapter] Confirmação CNF enviada para transação %1 (reqId: %2).");
  p.logNnc = QStringLiteral("[PayGoAdapter] Desfazimento NNC enviado para transação %1 (reqId: %2).");
  p.rotuloTerminal = QStringLiteral("TEF PayGo (");
  p.modeloTerminal = QStringLiteral("PAYGO_WINDOWS");
  p.linhaPastas = QStringLiteral("2. Validando diretórios de troca de arquivos (REQ: %1, RESP: %2)...");
  p.msgPermissao = QStringLiteral("Permissão negada ao criar ou acessar diretórios do PayGo: ");
  p.dicaPermissao = QStringLiteral(
      "Execute o Balcora como Administrador ou conceda permissões de leitura/escrita nas pastas {REQ} e {RESP}.");
  p.linhaPastasOk = QStringLiteral("Diretórios de requisição e resposta acessíveis e validados.");
  p.linhaLimpeza = QStringLiteral("3. Limpando resíduos de arquivos de transações anteriores...");
  p.linhaEnvio = QStringLiteral("4. Enviando comando oficial ATV (Ativo) ao Gerenciador PayGo...");
  p.linhaGravado = QStringLiteral("Arquivo IntPos.001 de requisição ATV gravado com sucesso em %1.");
  p.msgFalhaGravacao = QStringLiteral("Erro ao gravar arquivo de requisição ATV: ");
  p.dicaGravacao = QStringLiteral("Verifique se há antivírus bloqueando criação de arquivos na pasta do PayGo.");
  p.linhaAguardando = QStringLiteral("5. Aguardando retorno oficial do PayGo em %1 (timeout 8s)...");
  p.msgAtivoPadrao = QStringLiteral("Gerenciador PayGo ativo e operacional");
  p.linhaResposta = QStringLiteral("Resposta recebida do PayGo: Código 009-000 = %1 (%2).");
  p.msgSucesso = QStringLiteral("Comunicação validada com sucesso com o PayGo Windows.");
  p.msgRecusa = QStringLiteral("PayGo retornou status não autorizado: %1 (Código: %2).");
  p.dicaRecusa = QStringLiteral("Abra o PayGo Windows e verifique o credenciamento do terminal.");
  p.linhaSemResposta = QStringLiteral("Nenhuma resposta gerada pelo Gerenciador PayGo no tempo limite.");
  // Replaces the result's solucao only when the client did not answer. For this profile it is the
  // same value the check starts with.
  p.solucaoSemResposta = QStringLiteral("TEF");
  p.msgSemResposta = QStringLiteral("O Gerenciador PayGo Windows não respondeu ao comando de teste.");
  p.dicaSemResposta = QStringLiteral(
      "Inicie o aplicativo oficial \"PayGo Windows / Client\" no computador e verifique se o serviço está em "
      "execução na bandeja do sistema.");
  return p;
}

// Goes through the same exchange as PayGo with other folders and texts. Fewer keys are read: a
// decline takes its reason from 030-000 alone, and the acquirer comes from 010-000 alone.
TefArquivoPerfil perfilLinx() {
  TefArquivoPerfil p;
  p.solucao = QStringLiteral("LINX");
  p.tag = QStringLiteral("[LinxAdapter]");
  p.reqPadrao = QStringLiteral("C:\\DTEF\\REQ");
  p.respPadrao = QStringLiteral("C:\\DTEF\\RESP");
  p.textoEnvio = QStringLiteral("Enviando requisição para o Linx D-TEF...");
  p.chavesStatus = {QStringLiteral("030-000"), QStringLiteral("710-000")};
  p.chavesMensagemCrt = {QStringLiteral("030-000")};
  p.chavesAdquirente = {QStringLiteral("010-000")};
  // Stands in when a sale's answer has no 010-000, so its settlement and cancellation still send
  // that field, with this text. A sale that got no answer does not receive it.
  p.adquirentePadrao = QStringLiteral("LINX TEF");
  p.recusaPadrao = QStringLiteral("Transação recusada pelo Linx D-TEF.");
  p.timeoutVenda = QStringLiteral("Tempo limite excedido aguardando resposta do Linx D-TEF (Timeout 120s).");
  p.logCnf = QStringLiteral("[LinxAdapter] CNF enviado para transação %1.");
  p.logNnc = QStringLiteral("[LinxAdapter] NNC enviado para transação %1.");
  p.rotuloTerminal = QStringLiteral("TEF Linx (");
  p.modeloTerminal = QStringLiteral("LINX_DTEF");
  p.linhaPastas = QStringLiteral("2. Validando diretórios Linx D-TEF (REQ: %1, RESP: %2)...");
  p.msgPermissao = QStringLiteral("Erro de permissão nas pastas Linx D-TEF: ");
  p.dicaPermissao =
      QStringLiteral("Verifique se o usuário do Windows possui privilégios de gravação na pasta C:\\DTEF.");
  p.linhaPastasOk = QStringLiteral("Diretórios Linx D-TEF acessíveis.");
  p.linhaLimpeza = QStringLiteral("3. Limpando arquivos temporários e pendências anteriores...");
  p.linhaEnvio = QStringLiteral("4. Enviando comando oficial ATV (Ativo) ao Gerenciador Linx D-TEF...");
  p.linhaGravado = QStringLiteral("Requisição ATV gravada com sucesso em %1.");
  p.msgFalhaGravacao = QStringLiteral("Erro ao gravar arquivo de teste ATV para Linx D-TEF: ");
  p.linhaAguardando = QStringLiteral("5. Aguardando retorno em %1 (timeout 8s)...");
  p.msgAtivoPadrao = QStringLiteral("Linx D-TEF Ativo");
  p.linhaResposta = QStringLiteral("Resposta Linx D-TEF: Código %1 (%2).");
  p.msgSucesso = QStringLiteral("Comunicação validada com sucesso com o Linx D-TEF.");
  p.msgRecusa = QStringLiteral("Linx D-TEF retornou código não autorizado: %1 (Código: %2).");
  p.dicaRecusa = QStringLiteral("Verifique o credenciamento do terminal no portal da Linx.");
  p.linhaSemResposta = QStringLiteral("Nenhuma resposta retornada pelo Linx D-TEF no tempo limite.");
  // Names the client even when it stayed silent, whereas the other endings of the check keep the
  // general "TEF".
  p.solucaoSemResposta = QStringLiteral("LINX");
  p.msgSemResposta = QStringLiteral("O Gerenciador Linx D-TEF não respondeu ao comando de verificação.");
  p.dicaSemResposta = QStringLiteral(
      "Certifique-se de que o Linx D-TEF Client / Gerenciador TEF Linx está aberto e configurado com o CNPJ do "
      "estabelecimento.");
  return p;
}

// Reads the same keys as the Linx profile, in the same order; the folders, the texts and the
// default acquirer differ. A key added to one of these lists changes what is shown or stored for
// this client only.
TefArquivoPerfil perfilExpress() {
  TefArquivoPerfil p;
  p.solucao = QStringLiteral("TEF_EXPRESS");
  p.tag = QStringLiteral("[TefExpressAdapter]");
  p.reqPadrao = QStringLiteral("C:\\TEF_EXPRESS\\REQ");
  p.respPadrao = QStringLiteral("C:\\TEF_EXPRESS\\RESP");
  p.textoEnvio = QStringLiteral("Enviando requisição ao TEF Express...");
  p.chavesStatus = {QStringLiteral("030-000"), QStringLiteral("710-000")};
  p.chavesMensagemCrt = {QStringLiteral("030-000")};
  p.chavesAdquirente = {QStringLiteral("010-000")};
  p.adquirentePadrao = QStringLiteral("TEF EXPRESS");
  p.recusaPadrao = QStringLiteral("Transação recusada pelo TEF Express.");
  p.timeoutVenda = QStringLiteral("Tempo limite excedido aguardando resposta do TEF Express (Timeout 120s).");
  p.logCnf = QStringLiteral("[TefExpressAdapter] CNF enviado para transação %1.");
  p.logNnc = QStringLiteral("[TefExpressAdapter] NNC enviado para transação %1.");
  p.rotuloTerminal = QStringLiteral("TEF Express (");
  p.modeloTerminal = QStringLiteral("TEF_EXPRESS");
  p.linhaPastas = QStringLiteral("2. Validando diretórios TEF Express (REQ: %1, RESP: %2)...");
  p.msgPermissao = QStringLiteral("Erro de permissão nas pastas TEF Express: ");
  // Names only the request folder, filled in from the settings in use, so it stays right when the
  // default path is overridden.
  p.dicaPermissao = QStringLiteral("Verifique permissões de leitura e gravação no diretório {REQ}.");
  p.linhaPastasOk = QStringLiteral("Diretórios TEF Express acessíveis.");
  p.linhaLimpeza = QStringLiteral("3. Limpando arquivos residuais de transações anteriores...");
  p.linhaEnvio = QStringLiteral("4. Enviando comando oficial ATV (Ativo) ao Gerenciador TEF Express...");
  p.linhaGravado = QStringLiteral("Arquivo de teste ATV gravado em %1.");
  p.msgFalhaGravacao = QStringLiteral("Erro ao gravar arquivo ATV: ");
  p.linhaAguardando = QStringLiteral("5. Aguardando retorno em %1 (timeout 8s)...");
  p.msgAtivoPadrao = QStringLiteral("TEF Express Ativo");
  p.linhaResposta = QStringLiteral("Resposta TEF Express: Código %1 (%2).");
  p.msgSucesso = QStringLiteral("Comunicação validada com sucesso com o TEF Express.");
  p.msgRecusa = QStringLiteral("TEF Express retornou status não autorizado: %1 (Código: %2).");
  p.dicaRecusa = QStringLiteral("Verifique se o terminal está liberado para transacionar no TEF Express.");
  p.linhaSemResposta = QStringLiteral("Nenhuma resposta do Gerenciador TEF Express no tempo limite.");
  p.solucaoSemResposta = QStringLiteral("TEF_EXPRESS");
  p.msgSemResposta = QStringLiteral("O Gerenciador TEF Express não respondeu ao teste de comunicação.");
  p.dicaSemResposta =
      QStringLiteral("Inicie o Client TEF Express no Windows e confirme o credenciamento do estabelecimento.");
  return p;
}

}  // namespace

// These constructors only choose the profile and pass the context on; the exchange itself is run
// by TefArquivoAdapter. A change of protocol there reaches all three clients, while a change of
// folder, key or text belongs in the profile.
PayGoWindowsAdapter::PayGoWindowsAdapter(PagamentoProvedorContexto contexto)
    : TefArquivoAdapter(perfilPayGo(), std::move(contexto)) {}
LinxTefAdapter::LinxTefAdapter(PagamentoProvedorContexto contexto)
    : TefArquivoAdapter(perfilLinx(), std::move(contexto)) {}
TefExpressAdapter::TefExpressAdapter(PagamentoProvedorContexto contexto)
    : TefArquivoAdapter(perfilExpress(), std::move(contexto)) {}
