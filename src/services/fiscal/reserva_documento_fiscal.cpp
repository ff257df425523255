/*
 * Keeps one exchange per document at a time, by a mark in this process and a hold in the database.
 * The constructor sets the mark first, then asks the repository for the hold that fits the action.
 * The caller must look at obtida() before it transmits, and mensagemRecusa() words the refusal.
 * The destructor gives back the hold and then the mark, so the object has to live as long as the
 * exchange.
 */
#include "services/fiscal/reserva_documento_fiscal.h"

#include <QSet>
#include <QSettings>

#include <mutex>

#include "core/utils/log.h"
#include "core/utils/trava.h"
#include "services/sync_service/dispositivo_local.h"

namespace {

// The holds this process's exchanges have, by terminal and document: the database takes back the
// same terminal's hold, so two exchanges of one process are kept apart here.
Trava& travaNesteProcesso() {
  // Guards the set below, which is shared by all the threads of the process: it is held for each
  // look-up, insertion and removal.
  static Trava m{"reserva_documento_fiscal:m"};
  return m;
}
QSet<QString>& reservasNesteProcesso() {
  static QSet<QString> s;
  return s;
}

}  // namespace

// The id is trimmed and lower-cased, so the same device always gives the same holder text. A value
// that is not a UUID counts as no id, and the constructor then skips the mark in this process.
QString ReservaDocumentoFiscal::esteTerminal() {
  // only read: the terminal's start-up makes it, and an exchange writes no settings
  const QString id = QSettings().value(DispositivoLocal::kChavePreferencia).toString().trimmed().toLower();
  return DispositivoLocal::ehUuid(id) ? id : QString();
}

ReservaDocumentoFiscal::ReservaDocumentoFiscal(FiscalDocumentoRepository documentos, QString documentoId, Acao acao,
                                               const QDateTime& agora, QString detentor)
    : documentos_(std::move(documentos)), id_(std::move(documentoId)), acao_(acao), detentor_(std::move(detentor)) {
  if (!detentor_.isEmpty()) {
    std::lock_guard lock(travaNesteProcesso());
    const QString chave = detentor_ + QLatin1Char('|') + id_;
    // The look-up and the insertion stand under one lock, or two threads could both find the key
    // absent. On this return marcadaNesteProcesso_ stays false, so this object's destructor leaves
    // the other exchange's mark alone.
    if (reservasNesteProcesso().contains(chave)) {
      emCursoNesteProcesso_ = true;
      return;
    }
    reservasNesteProcesso().insert(chave);
    marcadaNesteProcesso_ = true;
  }
  try {
    // on a server the hold is set and judged by the database's clock: a till whose clock runs
    // ahead never takes another till's live hold, one running behind never leaves a lapsed one
    const QDateTime base = documentos_.agoraParaReservas(agora);
    // 600 seconds are the 10 minutes that mensagemRecusa() tells the operator; change both
    // together. The destructor passes this same value back to release the hold.
    ate_ = base.addSecs(600);
    switch (acao_) {
      case Acao::emissao:
      case Acao::envioDaMesa:
        obtida_ = documentos_.reservarParaEnvioDaMesa(id_, base, ate_, detentor_);
        break;
      case Acao::envioDaFila:
        obtida_ = documentos_.reservarParaTransmissao(id_, base, ate_, detentor_);
        break;
      case Acao::consulta:
        obtida_ = documentos_.reservarParaConsulta(id_, base, ate_, detentor_);
        break;
      case Acao::cancelamento:
      case Acao::cartaCorrecao:  // an authorised document only, as a cancellation
        obtida_ = documentos_.reservarParaCancelamento(id_, base, ate_, detentor_);
        break;
    }
  } catch (...) {
    // When a constructor throws, the destructor does not run. Without this the mark would stay and
    // refuse the document on this terminal until the process ends.
    soltarNesteProcesso();
    throw;
  }
  // A refused hold gives up the mark at once, so another attempt need not wait for this object to
  // be destroyed.
  if (!obtida_) soltarNesteProcesso();
}

ReservaDocumentoFiscal::~ReservaDocumentoFiscal() {
  if (obtida_) {
    // An exception leaving a destructor ends the program, so a failed release is only logged; the
    // hold then lapses at ate_.
    try {
      documentos_.liberarReservaDeTransmissao(id_, ate_, detentor_);
    } catch (const std::exception& e) {
      Log::warn(
          QStringLiteral("[FISCAL] Reserva do documento %1 não liberada: %2").arg(id_, QString::fromUtf8(e.what())));
    }
  }
  soltarNesteProcesso();
}

void ReservaDocumentoFiscal::soltarNesteProcesso() {
  // The flag makes a second call harmless and keeps an object that never set the mark from
  // removing another's.
  if (!marcadaNesteProcesso_) return;
  std::lock_guard lock(travaNesteProcesso());
  reservasNesteProcesso().remove(detentor_ + QLatin1Char('|') + id_);
  marcadaNesteProcesso_ = false;
}

QString ReservaDocumentoFiscal::mensagemRecusa() const {
  // The document is read again, since its status may have changed after the refusal. Status
  // reasons come first, and only when none applies is the text about an exchange in progress
  // given. A consultation has no status that bars it.
  const auto atual = documentos_.obterCabecalhoPorId(id_);
  if (!atual) return QStringLiteral("Documento fiscal não encontrado.");
  const StatusDocumentoFiscal s = atual->statusFiscal;
  const bool finalParaEnvio = s == StatusDocumentoFiscal::autorizado || s == StatusDocumentoFiscal::cancelado ||
                              s == StatusDocumentoFiscal::denegado || s == StatusDocumentoFiscal::inutilizado;
  const bool envio = acao_ == Acao::emissao || acao_ == Acao::envioDaMesa || acao_ == Acao::envioDaFila;
  if (envio && finalParaEnvio)
    return QStringLiteral("Documento já ") + StatusDocumentoFiscalTexto::rotulo(s).toLower() +
           QStringLiteral(": não há o que transmitir.");
  if (acao_ == Acao::cancelamento && s != StatusDocumentoFiscal::autorizado)
    return s == StatusDocumentoFiscal::cancelado
               ? QStringLiteral("Documento já cancelado: não há o que cancelar.")
               : QStringLiteral("Documento ") + StatusDocumentoFiscalTexto::rotulo(s).toLower() +
                     QStringLiteral(": só um documento autorizado pode ser cancelado.");
  if (acao_ == Acao::cartaCorrecao && s != StatusDocumentoFiscal::autorizado)
    return QStringLiteral("Documento ") + StatusDocumentoFiscalTexto::rotulo(s).toLower() +
           QStringLiteral(": só uma NF-e autorizada pode receber Carta de Correção.");
  // a terminal without its device id cannot tell its own interrupted exchange from another's
  const QString emCurso =
      emCursoNesteProcesso_ ? QStringLiteral("Este documento já está em comunicação com a SEFAZ neste terminal. ")
      : detentor_.isEmpty()
          ? QStringLiteral(
                "Este documento está em comunicação com a SEFAZ por outro terminal (ou por um envio deste "
                "que foi interrompido: a reserva expira em até 10 minutos). ")
          : QStringLiteral(
                "Este documento está em comunicação com a SEFAZ por outro terminal (se ele foi fechado no "
                "meio da comunicação, a reserva expira em até 10 minutos). ");
  switch (acao_) {
    case Acao::emissao:
    case Acao::envioDaMesa:
    case Acao::envioDaFila:
      return emCurso + QStringLiteral("Aguarde e consulte a situação antes de transmitir de novo.");
    case Acao::consulta:
      return emCurso + QStringLiteral("Aguarde e consulte de novo.");
    case Acao::cartaCorrecao:
      return emCurso + QStringLiteral("Aguarde e transmita a Carta de Correção de novo.");
    case Acao::cancelamento:
      // Leaves the switch for the return below, which gives the cancellation text and also ends
      // the function for the compiler.
      break;
  }
  return emCurso + QStringLiteral("Aguarde e consulte a situação antes de cancelar.");
}
