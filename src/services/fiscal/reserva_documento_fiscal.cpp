#include "services/fiscal/reserva_documento_fiscal.h"

#include "core/utils/log.h"

ReservaDocumentoFiscal::ReservaDocumentoFiscal(FiscalDocumentoRepository documentos, QString documentoId, Acao acao,
                                               const QDateTime& agora)
    : documentos_(std::move(documentos)), id_(std::move(documentoId)), acao_(acao) {
  ate_ = agora.addSecs(600);
  switch (acao_) {
    case Acao::emissao:
    case Acao::envioDaMesa:
      obtida_ = documentos_.reservarParaEnvioDaMesa(id_, agora, ate_);
      break;
    case Acao::envioDaFila:
      obtida_ = documentos_.reservarParaTransmissao(id_, agora, ate_);
      break;
    case Acao::consulta:
      obtida_ = documentos_.reservarParaConsulta(id_, agora, ate_);
      break;
    case Acao::cancelamento:
      obtida_ = documentos_.reservarParaCancelamento(id_, agora, ate_);
      break;
  }
}

ReservaDocumentoFiscal::~ReservaDocumentoFiscal() {
  if (!obtida_) return;
  try {
    documentos_.liberarReservaDeTransmissao(id_, ate_);
  } catch (const std::exception& e) {
    Log::warn(
        QStringLiteral("[FISCAL] Reserva do documento %1 não liberada: %2").arg(id_, QString::fromUtf8(e.what())));
  }
}

// The hold names no holder: a send of this terminal cut short (the program closed mid-send) holds the
// document too until the hold lapses, and the refusal says so.
QString ReservaDocumentoFiscal::mensagemRecusa() const {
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
  const QString emCurso = QStringLiteral(
      "Este documento está em comunicação com a SEFAZ por outro terminal (ou por um envio deste que foi "
      "interrompido: a reserva expira em até 10 minutos). ");
  switch (acao_) {
    case Acao::emissao:
    case Acao::envioDaMesa:
    case Acao::envioDaFila:
      return emCurso + QStringLiteral("Aguarde e consulte a situação antes de transmitir de novo.");
    case Acao::consulta:
      return emCurso + QStringLiteral("Aguarde e consulte de novo.");
    case Acao::cancelamento:
      break;
  }
  return emCurso + QStringLiteral("Aguarde e consulte a situação antes de cancelar.");
}
