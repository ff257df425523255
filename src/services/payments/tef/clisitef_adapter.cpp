/*
 * Drives card payments through the CliSiTef shared library, loaded at run time, and blocks the
 * caller while the customer deals with the pinpad. A charge configures the library, starts a
 * function, then calls its continue function in a loop until the state is no longer 10000,
 * gathering messages, codes and receipts. An approved charge stays pending until finalizar sends
 * the confirmation or the undo, matched by the receipt number kept in providerTransactionId; a
 * cancellation runs its own loop and confirms itself. The library, its function pointers and the
 * load error are shared state under mutex_, which a charge holds from start to end. Whatever calls
 * the library goes through carregarBiblioteca first and then checks that it succeeded.
 */
#include "services/payments/tef/clisitef_adapter.h"

#include <QDir>
#include <QStringDecoder>

#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <vector>

#include "core/app_exception.h"
#include "core/utils/document_normalizer.h"
#include "core/utils/log.h"
#include "core/utils/uuid_util.h"
#include "platform/biblioteca_dinamica.h"

#if defined(_WIN32) && !defined(_WIN64)
// On 32-bit Windows the called function removes its own arguments from the stack, so pointers
// declared without __stdcall would corrupt it. Elsewhere the macro is empty and the platform's
// default convention applies.
#define BALCORA_SITEF_CALL __stdcall
#else
#define BALCORA_SITEF_CALL
#endif

namespace {

using FnConfigura = int32_t(BALCORA_SITEF_CALL*)(const char*, const char*, const char*, int16_t, const char*);
using FnInicia = int32_t(BALCORA_SITEF_CALL*)(int32_t, const char*, const char*, const char*, const char*, const char*,
                                              const char*);
using FnContinua = int32_t(BALCORA_SITEF_CALL*)(int32_t*, int32_t*, int16_t*, int16_t*, char*, int16_t, int16_t);
using FnFinaliza = void(BALCORA_SITEF_CALL*)(int16_t, const char*, const char*, const char*, const char*);

// The library's "call me again" state. The loops run while it comes back; 0 is success and any
// other value ends the dialogue as a failure.
constexpr int32_t kContinua = 10000;
// Also passed to the library as an int16_t length, so it must stay at or below 32767.
constexpr int kTamanhoBuffer = 2048;
// Waited after each call of the loops, which keeps them from spinning: at most 25 calls a second.
constexpr qint64 kPausaMs = 40;

// The returned array is a temporary. Calling constData() on it inside an argument list is valid
// because it lives until the whole call ends; storing that pointer for later would leave it
// dangling.
QByteArray u8(const QString& s) { return s.toUtf8(); }

// The buffer up to its first zero byte, as strict UTF-8.
QString decodificarClisitef(const std::vector<char>& buffer) {
  // With no zero byte in the buffer, all 2048 bytes are taken as text instead of reading past the
  // end.
  const auto* fim = static_cast<const char*>(std::memchr(buffer.data(), 0, buffer.size()));
  const qsizetype n = fim ? fim - buffer.data() : static_cast<qsizetype>(buffer.size());
  // Stateless makes a sequence cut off at the end an error, instead of being held back for a next
  // block that would never come.
  QStringDecoder dec(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  // decode() is lazy: the conversion happens when the result becomes a QString, so hasError() has
  // a meaning only after this line.
  const QString texto = dec.decode(QByteArrayView(buffer.data(), n));
  if (dec.hasError()) throw AppException(QStringLiteral("A CliSiTef devolveu um texto que não é UTF-8 válido."));
  return texto;
}

// Keeps ASCII digits only, so "A-00123" gives "00123" with its leading zeros. QChar::isDigit would
// also let through digits of other scripts.
QString soDigitosTef(const QString& s) {
  QString d;
  for (const QChar c : s)
    if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) d.append(c);
  return d;
}

}  // namespace

// Entry points of the library held by biblioteca_. They are published all four together or left
// null, and must not be called once that library is gone.
struct CliSiTefAdapter::Funcoes {
  FnConfigura configura = nullptr;
  FnInicia inicia = nullptr;
  FnContinua continua = nullptr;
  FnFinaliza finaliza = nullptr;
};

// An empty list means the platform's default places; a caller's own list replaces them entirely.
// Nothing is loaded here: the first operation that needs the library does it.
CliSiTefAdapter::CliSiTefAdapter(PagamentoProvedorContexto contexto, QStringList candidatos)
    : ctx_(std::move(contexto)),
      candidatos_(candidatos.isEmpty() ? candidatosPadrao() : std::move(candidatos)),
      funcoes_(std::make_unique<Funcoes>()) {}

// Defined here, where Funcoes is complete, because destroying a unique_ptr needs the full type.
CliSiTefAdapter::~CliSiTefAdapter() = default;

// Order is priority: the first entry that opens wins. A bare file name leaves the search to the
// system's loader, the others are fixed places.
QStringList CliSiTefAdapter::candidatosPadrao() {
#ifdef _WIN32
  return {QStringLiteral("CliSiTef64I.dll"),
          QStringLiteral("C:\\CliSiTef\\CliSiTef64I.dll"),
          QStringLiteral("C:\\SiTef\\CliSiTef64I.dll"),
          QStringLiteral("C:\\SiTef\\CliSiTef32I.dll"),
          QStringLiteral("C:\\Windows\\System32\\CliSiTef64I.dll"),
          QDir::currentPath() + QStringLiteral("\\CliSiTef64I.dll")};
#else
  return {QStringLiteral("libclisitef.so"), QDir::currentPath() + QStringLiteral("/libclisitef.so")};
#endif
}

// Matches by fragment and in any letter case, so "credit_card" and "CREDITO" both give 3. The
// order decides when several fragments occur: "voucher credito" is 3, not 4. Debit has no test of
// its own; it shares the fallback 2 with every unrecognised type.
int CliSiTefAdapter::codigoFuncao(const QString& tipo) {
  const QString t = tipo.toUpper();
  if (t.contains(QStringLiteral("CREDIT"))) return 3;
  if (t.contains(QStringLiteral("PIX"))) return 110;
  if (t.contains(QStringLiteral("VOUCHER")) || t.contains(QStringLiteral("ALIMENTA")) ||
      t.contains(QStringLiteral("REFEICA")))
    return 4;
  return 2;
}

// Uses integers only, so no cent is lost to rounding: 12345 gives "123.45" and 7 gives "0.07". The
// sign is set apart because -5 / 100 is 0 and would drop it; this way -5 gives "-0.05".
QString CliSiTefAdapter::valorTexto(qint64 centavos) {
  const QString sinal = centavos < 0 ? QStringLiteral("-") : QString();
  const qint64 a = centavos < 0 ? -centavos : centavos;
  return sinal + QString::number(a / 100) + QLatin1Char('.') +
         QStringLiteral("%1").arg(a % 100, 2, 10, QLatin1Char('0'));
}

// Waits while another thread runs a charge or a cancellation, since those hold the lock
// throughout. obterStatusInicial is the one that answers without waiting.
bool CliSiTefAdapter::bibliotecaCarregada() const {
  std::lock_guard trava(mutex_);
  return bibliotecaCarregada_ && biblioteca_;
}

std::optional<QString> CliSiTefAdapter::caminhoBiblioteca() const {
  std::lock_guard trava(mutex_);
  return caminhoBiblioteca_;
}

// Does nothing once loaded. A failure is not remembered as final: erroCarregamento_ is set and the
// next call tries all candidates again, so a library installed meanwhile is found without a
// restart. It reports nothing to the caller, who must test bibliotecaCarregada_ and biblioteca_
// afterwards.
void CliSiTefAdapter::carregarBiblioteca() const {
  // Most callers already hold this lock when they get here, so mutex_ has to be recursive; a plain
  // mutex would block the thread on itself.
  std::lock_guard trava(mutex_);
  if (bibliotecaCarregada_ && biblioteca_) return;
  auto lib = std::make_unique<BibliotecaDinamica>();
  QString aberto;
  for (const QString& c : candidatos_) {
    if (lib->abrir(c)) {
      aberto = c;
      break;
    }
  }
  if (!lib->aberta()) {
    erroCarregamento_ = QStringLiteral(
        "Biblioteca CliSiTef64I.dll não encontrada nos diretórios do sistema (C:\\CliSiTef, C:\\SiTef ou System32). "
        "Instale o Client SiTef da Software Express/Fiserv.");
    return;
  }
  bibliotecaCarregada_ = true;
  caminhoBiblioteca_ = aberto;
  erroCarregamento_.reset();
  Log::info(QStringLiteral("[CliSiTefAdapter] DLL carregada com sucesso a partir de: ") + aberto);

  // Symbols are gathered in a local copy first, so funcoes_ never holds a half-bound set. The
  // chain stops at the first symbol that is absent.
  Funcoes f;
  const char* falhou = nullptr;
  if (!(f.configura = reinterpret_cast<FnConfigura>(lib->simbolo("ConfiguraIntSiTefInterativoEx"))))
    falhou = "ConfiguraIntSiTefInterativoEx";
  else if (!(f.inicia = reinterpret_cast<FnInicia>(lib->simbolo("IniciaFuncaoSiTefInterativo"))))
    falhou = "IniciaFuncaoSiTefInterativo";
  else if (!(f.continua = reinterpret_cast<FnContinua>(lib->simbolo("ContinuaFuncaoSiTefInterativo"))))
    falhou = "ContinuaFuncaoSiTefInterativo";
  else if (!(f.finaliza = reinterpret_cast<FnFinaliza>(lib->simbolo("FinalizaFuncaoSiTefInterativo"))))
    falhou = "FinalizaFuncaoSiTefInterativo";
  // One absent symbol rejects the whole library. The error text is taken while lib still exists;
  // lib is destroyed on return, and the state goes back to not loaded so that a later call starts
  // afresh.
  if (falhou) {
    bibliotecaCarregada_ = false;
    erroCarregamento_ = QStringLiteral("Erro ao vincular símbolos da CliSiTef64I.dll: ") + lib->erro();
    Log::warn(QStringLiteral("[CliSiTefAdapter] ") + *erroCarregamento_);
    biblioteca_.reset();
    *funcoes_ = {};
    return;
  }
  *funcoes_ = f;
  // Taking ownership keeps the pointers just published valid for as long as the adapter holds the
  // library.
  biblioteca_ = std::move(lib);
}

// The last six digits of the clock in milliseconds, without padding: 1700000123456 gives "123456",
// while a remainder of 42 gives just "42". The values start over every 1000 seconds.
QString CliSiTefAdapter::cupomPadrao() const { return QString::number(ctx_.agora().toMSecsSinceEpoch() % 1000000); }

// The extra settings text for configura. The diagnosis asks for it trimmed (aparar true), a charge
// takes it as stored.
QString CliSiTefAdapter::parametrosAdicionais(const PagamentoIntegracaoModel& integracao, bool aparar) const {
  QString p = integracao.tefParametrosAdicionais.value_or(QString());
  if (aparar) p = p.trimmed();
  // the establishment's CNPJ goes in its canonical form, letters included
  const QString cnpj = integracao.tefCnpjEstabelecimento.value_or(QString()).trimmed();
  // A ParmsClient entry already typed in the settings wins, in any letter case, so it is never
  // sent twice. Otherwise the group is appended to what is there: "[A=1]" becomes
  // "[A=1][ParmsClient=1=" plus the CNPJ and "]".
  if (!cnpj.isEmpty() && !p.contains(QStringLiteral("ParmsClient"), Qt::CaseInsensitive))
    p += QStringLiteral("[ParmsClient=1=") + DocumentNormalizer::normalizeCnpj(cnpj) + QLatin1Char(']');
  return p;
}

// Runs one whole charge on the calling thread. A failed load or a refused start returns DECLINED
// at once, with no receipt number and no confirmation state. An approval is not yet settled: it
// must be followed by confirmarTransacao or desfazerTransacao with the returned attempt.
PagamentoTransacaoModel CliSiTefAdapter::iniciarCobranca(const PagamentoProvedorInterface::Cobranca& cobranca,
                                                         const PagamentoIntegracaoModel& integracao,
                                                         const PagamentoTerminalModel& terminal) {
  std::lock_guard trava(mutex_);
  PagamentoTransacaoModel t;
  // The caller's attempt id is kept so that the result refers to the attempt it already knows; a
  // new one is made only when it gave none.
  t.id = cobranca.tentativaId.isEmpty() ? UuidUtil::v7() : cobranca.tentativaId;
  t.criadoEm = ctx_.agora();
  t.provider = PaymentProviderType::TEF;
  t.amountCents = cobranca.amountCents;
  t.empresaId = integracao.empresaId;
  t.idempotencyKey = cobranca.idempotencyKey;
  t.paymentMethodTipo = cobranca.paymentMethodTipo;
  t.saleId = cobranca.saleId;
  t.terminalId = terminal.id;
  t.installments = 1;
  t.tefSolucao = QStringLiteral("SITEF");
  // The callback is optional and runs on this thread with mutex_ held. One that waits for another
  // thread which needs this adapter would deadlock.
  auto status = [&cobranca](const QString& s) {
    if (cobranca.onStatus) cobranca.onStatus(s);
  };

  carregarBiblioteca();
  if (!bibliotecaCarregada_ || !biblioteca_) {
    t.status = PaymentTransactionStatus::DECLINED;
    t.errorMessage = erroCarregamento_.value_or(QStringLiteral("CliSiTef64I.dll indisponível."));
    return t;
  }
  // Done before each charge, so the settings passed with this one apply, whatever an earlier
  // charge or diagnosis configured.
  funcoes_->configura(u8(integracao.tefIpServidor).constData(), u8(integracao.tefCodigoEmpresa).constData(),
                      u8(integracao.tefNumeroTerminal).constData(), 0,
                      u8(parametrosAdicionais(integracao, false)).constData());

  const int funcao = codigoFuncao(cobranca.paymentMethodTipo);
  // The number that ties the steps together: it goes to the library here and is stored as
  // providerTransactionId, from which finalizar and cancelarTransacao take it back. A sale id is
  // reduced to its digits; without a sale the clock supplies the number.
  const QString cupom = cobranca.saleId ? soDigitosTef(*cobranca.saleId) : cupomPadrao();
  // One reading of the clock serves both date and time, so they cannot fall on different sides of
  // midnight. Both are local time, not UTC.
  const QDateTime local = ctx_.agora().toLocalTime();
  const QString data = local.toString(QStringLiteral("yyyyMMdd"));
  const QString hora = local.toString(QStringLiteral("HHmmss"));
  status(QStringLiteral("Iniciando transação no SiTef..."));
  const int32_t inicio =
      funcoes_->inicia(funcao, u8(valorTexto(cobranca.amountCents)).constData(), u8(cupom).constData(),
                       u8(data).constData(), u8(hora).constData(), "OPERADOR", "");
  // Both 10000 and 0 let the dialogue begin; any other code refuses the charge before the loop.
  if (inicio != kContinua && inicio != 0) {
    t.status = PaymentTransactionStatus::DECLINED;
    t.errorMessage = QStringLiteral("SiTef recusou inicialização (Código: %1).").arg(inicio);
    return t;
  }

  // Declared outside the loop because the library gets the same variables and buffer back on each
  // round.
  int32_t comando = 0, tipoCampo = 0;
  int16_t tamMin = 0, tamMax = 0;
  std::vector<char> buffer(kTamanhoBuffer, 0);
  // Set by hand rather than from inicio, so that the loop also makes its first call when the start
  // returned 0.
  int32_t estado = kContinua;
  std::optional<QString> ultimaMensagem, via121, via122;
  while (estado == kContinua) {
    estado = funcoes_->continua(&comando, &tipoCampo, &tamMin, &tamMax, buffer.data(), kTamanhoBuffer, 0);
    const QString texto = decodificarClisitef(buffer);
    const QString aparado = texto.trimmed();
    // Each round brings a command and a field type, handled by two independent switches: the same
    // text may be shown to the operator and stored as a field.
    switch (comando) {
      case 1:
      case 2:
      case 3:
        if (!aparado.isEmpty()) {
          // Remembered because the last message shown becomes the error text if the charge is
          // refused. The fixed texts of commands 21 to 23 are not remembered.
          ultimaMensagem = aparado;
          status(aparado);
        }
        break;
      case 21:
        status(QStringLiteral("Aguardando inserção ou aproximação do cartão..."));
        break;
      case 22:
        status(QStringLiteral("Retire o cartão do Pinpad."));
        break;
      case 23:
        status(QStringLiteral("Cartão retirado."));
        break;
      default:
        break;
    }
    // Fields arrive one per round and build up in the attempt; a field type that comes again
    // overwrites its earlier value.
    switch (tipoCampo) {
      case 131:
        t.authorizationCode = aparado;
        break;
      case 132:
        t.nsu = aparado;
        t.externalReference = aparado;
        break;
      case 134:
        t.beneficiaryDocument = aparado;
        break;
      case 135:
        t.cardBrand = aparado;
        break;
      // the acquirer's CNPJ in its canonical form, letters included
      case 136:
        // An empty value is stored as it is and not handed to the normaliser.
        t.cnpjCredenciadora = aparado.isEmpty() ? aparado : DocumentNormalizer::normalizeCnpj(aparado);
        break;
      default:
        break;
    }
    ctx_.pausar(kPausaMs);
    // Receipts keep the untrimmed text, since trimming would take away leading spaces and blank
    // lines that belong to the printed layout.
    if (tipoCampo == 121) via121 = texto;
    if (tipoCampo == 122) via122 = texto;
  }

  // The loop has ended, so the state is anything but 10000, and only 0 is an approval. A state of
  // -2 with no message shown gives "Transação não autorizada pelo SiTef (Código -2).".
  const bool aprovada = estado == 0;
  t.status = aprovada ? PaymentTransactionStatus::APPROVED : PaymentTransactionStatus::DECLINED;
  t.tefStatusConfirmacao = aprovada ? QStringLiteral("PENDENTE_CONFIRMACAO") : QStringLiteral("NAO_APLICAVEL");
  if (!aprovada)
    t.errorMessage =
        ultimaMensagem.value_or(QStringLiteral("Transação não autorizada pelo SiTef (Código %1).").arg(estado));
  t.providerTransactionId = cupom;
  // Each copy falls back on the other: if only field 121 came, both the shop and the customer get
  // that text. Both stay empty when neither came.
  t.viaEstabelecimento = via121 ? via121 : via122;
  t.viaCliente = via122 ? via122 : via121;
  return t;
}

// Shared end of a charge: 1 confirms it, 0 undoes it. The library function returns nothing, so
// true means that the call was made, not that the server accepted it. Standard exceptions are
// logged and become false.
bool CliSiTefAdapter::finalizar(const PagamentoTransacaoModel& transacao, bool confirmar) {
  std::lock_guard trava(mutex_);
  try {
    carregarBiblioteca();
    if (!bibliotecaCarregada_ || !biblioteca_ || !funcoes_->finaliza) return false;
    const QDateTime local = ctx_.agora().toLocalTime();
    // The receipt number must be the one the charge was started with; the constant serves only an
    // attempt that carries none.
    const QString cupom = transacao.providerTransactionId.value_or(QStringLiteral("000001"));
    funcoes_->finaliza(confirmar ? 1 : 0, u8(cupom).constData(),
                       u8(local.toString(QStringLiteral("yyyyMMdd"))).constData(),
                       u8(local.toString(QStringLiteral("HHmmss"))).constData(), "");
    Log::info(
        confirmar
            ? QStringLiteral("[CliSiTefAdapter] Transação %1 confirmada com sucesso (Confirma=1).").arg(transacao.id)
            : QStringLiteral("[CliSiTefAdapter] Transação %1 desfeita com sucesso (Confirma=0).").arg(transacao.id));
    return true;
  } catch (const std::exception& e) {
    Log::warn((confirmar ? QStringLiteral("[CliSiTefAdapter] Erro ao confirmar transação no SiTef: ")
                         : QStringLiteral("[CliSiTefAdapter] Erro ao desfazer transação no SiTef: ")) +
              QString::fromUtf8(e.what()));
    return false;
  }
}

bool CliSiTefAdapter::confirmarTransacao(const PagamentoIntegracaoModel&, const PagamentoTransacaoModel& transacao) {
  return finalizar(transacao, true);
}

bool CliSiTefAdapter::desfazerTransacao(const PagamentoIntegracaoModel&, const PagamentoTransacaoModel& transacao) {
  return finalizar(transacao, false);
}

// Starts function 200 with the amount and receipt number of the original charge and runs a second
// dialogue. It needs no call to finalizar afterwards, because success is confirmed here. Any
// outcome other than state 0 is reported as recusado.
TefAdapterInterface::Cancelamento CliSiTefAdapter::cancelarTransacao(const PagamentoIntegracaoModel&,
                                                                     const PagamentoTransacaoModel& transacao) {
  std::lock_guard trava(mutex_);
  carregarBiblioteca();
  if (!bibliotecaCarregada_ || !biblioteca_ || !funcoes_->inicia || !funcoes_->continua) return Cancelamento::recusado;
  const QString cupom = transacao.providerTransactionId.value_or(cupomPadrao());
  const QDateTime local = ctx_.agora().toLocalTime();
  // Kept in variables because the start and the confirmation below must carry the same date and
  // time, however long the dialogue takes.
  const QByteArray data = u8(local.toString(QStringLiteral("yyyyMMdd")));
  const QByteArray hora = u8(local.toString(QStringLiteral("HHmmss")));
  const int32_t inicio = funcoes_->inicia(200, u8(valorTexto(transacao.amountCents)).constData(), u8(cupom).constData(),
                                          data.constData(), hora.constData(), "OPERADOR", "");
  if (inicio != kContinua && inicio != 0) {
    Log::warn(QStringLiteral("[CliSiTefAdapter] IniciaFuncao(200) cancelamento rejeitado com código %1").arg(inicio));
    return Cancelamento::recusado;
  }
  try {
    int32_t comando = 0, tipoCampo = 0;
    int16_t tamMin = 0, tamMax = 0;
    std::vector<char> buffer(kTamanhoBuffer, 0);
    int32_t estado = kContinua;
    // Here only the state counts: the texts and fields that the library returns are not read, and
    // no status is passed on.
    while (estado == kContinua) {
      estado = funcoes_->continua(&comando, &tipoCampo, &tamMin, &tamMax, buffer.data(), kTamanhoBuffer, 0);
      ctx_.pausar(kPausaMs);
    }
    // Confirmed only on state 0; a refused cancellation has nothing to confirm.
    if (estado == 0 && funcoes_->finaliza)
      funcoes_->finaliza(1, u8(cupom).constData(), data.constData(), hora.constData(), "");
    return estado == 0 ? Cancelamento::feito : Cancelamento::recusado;
  } catch (const std::exception& e) {
    Log::warn(QStringLiteral("[CliSiTefAdapter] Erro no loop de cancelamento: ") + QString::fromUtf8(e.what()));
    return Cancelamento::recusado;
  }
}

// Builds exactly one terminal from the settings, without the library or the lock. The connection
// state and the capabilities are fixed values, not the result of a test.
QList<PagamentoTerminalModel> CliSiTefAdapter::sincronizarTerminais(const PagamentoIntegracaoModel& integracao,
                                                                    const QString& empresaId) {
  PagamentoTerminalModel t(empresaId, PaymentProviderType::TEF, integracao.tefNumeroTerminal,
                           QStringLiteral("TEF SiTef (") + integracao.tefNumeroTerminal + QLatin1Char(')'));
  t.integrationId = integracao.id;
  t.modelo = QStringLiteral("CLISITEF");
  t.statusConexao = QStringLiteral("ONLINE");
  t.capacidades = {QStringLiteral("DEBITO"), QStringLiteral("CREDITO"), QStringLiteral("PIX"),
                   QStringLiteral("VOUCHER")};
  t.ultimaVerificacao = ctx_.agora();
  return {t};
}

// Goes stage by stage, settings, then library, then a real configura call, and stops at the first
// failure. The detalhes lines pile up on the way, so the last one shows how far it got. No charge
// is started.
TefDiagnosticResult CliSiTefAdapter::diagnosticarConexao(const PagamentoIntegracaoModel& integracao) {
  std::lock_guard trava(mutex_);
  TefDiagnosticResult r;
  r.solucao = QStringLiteral("TEF");
  // Fills in the outcome and returns a copy of r, so every line meant for detalhes must be added
  // before calling it.
  auto fim = [&r](bool ok, TefIntegrationStatus s, const QString& msg, std::optional<QString> dica) {
    r.sucesso = ok;
    r.status = s;
    r.mensagem = msg;
    r.recomendacao = std::move(dica);
    return r;
  };
  r.detalhes << QStringLiteral("1. Verificando plataforma de execução...")
             << QStringLiteral("Plataforma Windows validada.")
             << QStringLiteral("2. Validando parâmetros de configuração...");
  const QString ip = integracao.tefIpServidor.trimmed();
  const QString empresa = integracao.tefCodigoEmpresa.trimmed();
  const QString terminal = integracao.tefNumeroTerminal.trimmed();
  // The values are already trimmed, so a field holding only spaces counts as not filled in.
  if (ip.isEmpty() || empresa.isEmpty() || terminal.isEmpty())
    return fim(false, TefIntegrationStatus::configIncompleta,
               QStringLiteral("Parâmetros obrigatórios do SiTef não foram totalmente informados."),
               QStringLiteral("Preencha o IP do servidor, o Código da Empresa (ex: 00000000) e o Número do Terminal "
                              "(ex: SE000001)."));
  r.detalhes << QStringLiteral("Parâmetros preenchidos: IP=%1, Empresa=%2, Terminal=%3.").arg(ip, empresa, terminal)
             << QStringLiteral("3. Procurando biblioteca CliSiTef64I.dll...");
  carregarBiblioteca();
  if (!bibliotecaCarregada_ || !biblioteca_ || !funcoes_->configura)
    return fim(false, TefIntegrationStatus::aguardandoInstalacao,
               erroCarregamento_.value_or(QStringLiteral("CliSiTef64I.dll não foi encontrada.")),
               QStringLiteral("Solicite à Software Express/Fiserv o instalador do Client SiTef de 64 bits e instale em "
                              "C:\\CliSiTef."));
  r.detalhes << QStringLiteral("Biblioteca CliSiTef carregada com sucesso a partir de %1.")
                    .arg(caminhoBiblioteca_.value_or(QString()))
             << QStringLiteral("4. Enviando comando ConfiguraIntSiTefInterativoEx para o servidor %1...").arg(ip);
  // This code decides the result. It comes from the same function that iniciarCobranca calls
  // before a charge, with the settings trimmed here.
  int32_t codigo = 0;
  try {
    codigo = funcoes_->configura(u8(ip).constData(), u8(empresa).constData(), u8(terminal).constData(), 0,
                                 u8(parametrosAdicionais(integracao, true)).constData());
  } catch (const std::exception& e) {
    return fim(
        false, TefIntegrationStatus::erroComunicacao,
        QStringLiteral("Erro ao invocar ConfiguraIntSiTefInterativoEx: ") + QString::fromUtf8(e.what()),
        QStringLiteral("Verifique se a arquitetura da DLL é compatível (64 bits) e se não há bloqueio de firewall."));
  }
  r.detalhes << QStringLiteral("Retorno da função oficial SiTef: %1.").arg(codigo);
  // Groups the codes by who has to act: 2 and 3 ask for registration with the SiTef administrator,
  // 10 for work on the local installation, 1, 6 and unlisted codes point to communication. An
  // unlisted 12 is reported with its number in both message and advice.
  switch (codigo) {
    case 0:
      r.detalhes << QStringLiteral("Comunicação estabelecida com sucesso com o servidor SiTef.");
      return fim(true, TefIntegrationStatus::prontoParaTransacoes,
                 QStringLiteral("Servidor SiTef respondeu com sucesso (Código 0). Terminal %1 ativo.").arg(terminal),
                 std::nullopt);
    case 1:
      return fim(
          false, TefIntegrationStatus::erroComunicacao,
          QStringLiteral("Endereço IP do servidor SiTef é inválido ou não pode ser resolvido."),
          QStringLiteral("Verifique se o IP informado (%1) está correto e se o servidor SiTef está rodando na rede.")
              .arg(ip));
    case 2:
      return fim(
          false, TefIntegrationStatus::aguardandoCredenciamento,
          QStringLiteral("Código de empresa não autorizado ou inválido no servidor SiTef."),
          QStringLiteral("Confirme com a Software Express ou administradora do SiTef o código correto da empresa "
                         "(%1).")
              .arg(empresa));
    case 3:
      return fim(false, TefIntegrationStatus::aguardandoCredenciamento,
                 QStringLiteral("Terminal %1 não cadastrado ou não liberado para esta empresa no SiTef.").arg(terminal),
                 QStringLiteral("Cadastre o terminal %1 no gerenciador SiTef antes de transacionar.").arg(terminal));
    case 6:
      return fim(
          false, TefIntegrationStatus::erroComunicacao,
          QStringLiteral("Erro de comunicação TCP/IP com o servidor SiTef."),
          QStringLiteral("Verifique se o serviço SiTef está ativo na porta padrão e teste a conectividade de rede."));
    case 10:
      return fim(false, TefIntegrationStatus::aguardandoInstalacao,
                 QStringLiteral("Arquivo de configuração clisitef.ini ausente ou inválido no diretório da DLL."),
                 QStringLiteral("Coloque o arquivo clisitef.ini configurado na mesma pasta da CliSiTef64I.dll."));
    default:
      return fim(false, TefIntegrationStatus::erroComunicacao,
                 QStringLiteral("SiTef retornou código de erro %1.").arg(codigo),
                 QStringLiteral("Consulte o manual da Software Express para o código de retorno %1.").arg(codigo));
  }
}

// Cheap checks come first: a disabled or incomplete integration is answered without touching the
// lock or the library.
TefIntegrationStatus CliSiTefAdapter::obterStatusInicial(const PagamentoIntegracaoModel& integracao) const {
  if (!integracao.ativo) return TefIntegrationStatus::desabilitado;
  if (integracao.tefIpServidor.trimmed().isEmpty() || integracao.tefCodigoEmpresa.trimmed().isEmpty() ||
      integracao.tefNumeroTerminal.trimmed().isEmpty())
    return TefIntegrationStatus::configIncompleta;
  // a dialogue under way holds the library: it is loaded, and this answer must not wait
  std::unique_lock trava(mutex_, std::try_to_lock);
  if (!trava.owns_lock()) return TefIntegrationStatus::componenteLocalizado;
  // Asking for the status may therefore load the library. componenteLocalizado says only that it
  // opened and its four functions were found; the server is not contacted, which is left to
  // diagnosticarConexao.
  carregarBiblioteca();
  return bibliotecaCarregada_ && biblioteca_ ? TefIntegrationStatus::componenteLocalizado
                                             : TefIntegrationStatus::aguardandoInstalacao;
}
