/*
 * Turns the result of an NFC-e issue into what the operator sees: a success text, or a failure
 * explained by FiscalMessageResolver. Both entry points show an OperationProgressController in a
 * dialog and return it. exibirFalhaFiscalPdv presents a result already known, while
 * executarReenvioNfceComProgresso calls the reenviar port and leaves the ending to its callback.
 * The retry action of a refused document starts the resend again with the same sale, in a new
 * dialog.
 */
#include "screens/pdv/pdv_acoes_fiscais.h"

#include <QWidget>

#include "core/operation/operation_progress_controller.h"
#include "repositories/empresa_repository.h"
#include "repositories/fiscal_config_repository.h"
#include "widgets/operation_progress_dialog.h"

PdvAcoesFiscais::PdvAcoesFiscais(QWidget* tela, Portas portas)
    : QObject(tela), tela_(tela), portas_(std::move(portas)) {
  // Only the environment has a default. A missing reenviar stays empty, and the resend checks for
  // it before calling.
  if (!portas_.ambiente) {
    portas_.ambiente = [] {
      const auto empresa = EmpresaRepository().getEmpresaPrincipal();
      // Without a company or its fiscal configuration the label falls back to "Homologação"; only
      // an explicit producao gives "Produção".
      const auto cfg = empresa ? FiscalConfigRepository().getPorEmpresaId(empresa->id) : std::nullopt;
      const bool producao = cfg && cfg->ambiente == AmbienteFiscal::producao;
      return producao ? QStringLiteral("Produção") : QStringLiteral("Homologação");
    };
  }
}

QString PdvAcoesFiscais::ambiente() const {
  try {
    return portas_.ambiente();
  } catch (const std::exception&) {
    return QStringLiteral("Não identificado");  // never claim an environment we could not read
  }
}

// Number, series and cstat are filled only when the result carries a document. The retry action is
// left unset, so a caller that wants one adds it afterwards.
FiscalMessageContext PdvAcoesFiscais::contextoFalha(const VendaModel& venda, const ResultadoEmissaoDocumentoFiscal& r,
                                                    const QString& ambiente) {
  FiscalMessageContext c;
  Q_UNUSED(venda);
  c.mensagemSefaz = r.mensagem;
  c.status = r.codigo;
  if (r.documento) {
    c.numero = QString::number(r.documento->numero);
    c.serie = r.documento->serie;
    c.cstat = r.documento->cstat;
  }
  c.chaveAcesso = r.chaveAcesso;
  c.protocolo = r.protocolo;
  c.ambiente = ambiente;
  return c;
}

// Whatever is not authorised is worded as contingency, so call this and mensagemSucesso only after
// checking that the result is one of the two.
QString PdvAcoesFiscais::tituloSucesso(const ResultadoEmissaoDocumentoFiscal& r) {
  return r.autorizado ? QStringLiteral("NFC-e autorizada") : QStringLiteral("NFC-e emitida em contingência");
}

QString PdvAcoesFiscais::mensagemSucesso(const ResultadoEmissaoDocumentoFiscal& r) {
  return r.autorizado ? QStringLiteral("Documento autorizado com sucesso pela SEFAZ.")
                      : QStringLiteral("Documento emitido em Contingência Offline com sucesso.");
}

OperationProgressController* PdvAcoesFiscais::exibirFalhaFiscalPdv(const VendaModel& venda,
                                                                   const ResultadoEmissaoDocumentoFiscal& r) {
  auto c = contextoFalha(venda, r, ambiente());
  QPointer<PdvAcoesFiscais> self(this);
  // The sale is captured by value because the button may be pressed long after the caller's
  // reference has ended.
  c.onTentarNovamente = [self, venda] {
    if (self) self->executarReenvioNfceComProgresso(venda);
  };
  // a refusal of the local checks sent nothing either
  const bool indisponivel = r.codigo == QStringLiteral("INDISPONIVEL") || r.codigo == QStringLiteral("ERRO_VALIDACAO");
  // The controller has no steps, as the outcome is already known. With the code "ERRO_VALIDACAO"
  // the text says that nothing was sent; a code other than the two tested above is presented as
  // SEFAZ's answer.
  auto* ctrl = new OperationProgressController(
      {}, indisponivel ? QStringLiteral("Nada foi enviado à SEFAZ") : QStringLiteral("Resultado retornado pela SEFAZ"),
      QStringLiteral("Emissão da NFC-e"), this);
  ctrl->finishError(FiscalMessageResolver::resolve(c));
  OperationProgressDialog::show(tela_, ctrl);
  return ctrl;
}

OperationProgressController* PdvAcoesFiscais::executarReenvioNfceComProgresso(const VendaModel& venda) {
  const QList<OperationStep> passos{
      {QStringLiteral("1"), QStringLiteral("Validando dados"), QStringLiteral("Conferindo informações da venda")},
      {QStringLiteral("2"), QStringLiteral("Gerando NFC-e"), QStringLiteral("Montando o XML do documento")},
      {QStringLiteral("3"), QStringLiteral("Assinando"), QStringLiteral("Aplicando o certificado digital")},
      {QStringLiteral("4"), QStringLiteral("Enviando para SEFAZ"),
       QStringLiteral("Transmitindo o documento para autorização")},
      {QStringLiteral("5"), QStringLiteral("Aguardando resposta"), QStringLiteral("Recebendo a autorização da SEFAZ")}};
  auto* ctrl = new OperationProgressController(
      passos, QStringLiteral("Aguarde enquanto o documento fiscal está sendo processado e enviado à SEFAZ."),
      QStringLiteral("Emitindo NFC-e"), this);
  OperationProgressDialog::show(tela_, ctrl);
  const QString amb = ambiente();
  // For failures that bring no fiscal result. No retry action is set here, unlike on a refusal.
  auto falhaGeral = [ctrl, venda, amb](const QString& detalhe) {
    FiscalMessageContext c;
    Q_UNUSED(venda);
    c.status = QStringLiteral("ERRO_COMUNICACAO");
    c.ambiente = amb;
    c.erroTecnico = detalhe;
    ctrl->finishError(FiscalMessageResolver::resolve(c));
  };
  if (!tela_ || !tela_->isVisible() || !portas_.reenviar) {
    falhaGeral(QStringLiteral("A tela do PDV não está mais ativa."));
    return ctrl;
  }
  // The callback brings only a final result, so steps 1 to 3 are ticked here and step 4 stays
  // running until it arrives.
  ctrl->completeStep(QStringLiteral("1"));
  ctrl->completeStep(QStringLiteral("2"));
  ctrl->completeStep(QStringLiteral("3"));
  ctrl->startStep(QStringLiteral("4"), QStringLiteral("Transmitindo documento para a SEFAZ..."));
  QPointer<PdvAcoesFiscais> self(this);
  QPointer<OperationProgressController> guard(ctrl);
  try {
    portas_.reenviar(venda, [self, guard, venda, amb](const ResultadoEmissaoDocumentoFiscal& r) {
      // The answer may come after the screen or the controller is gone; it is then dropped without
      // touching the dialog.
      if (!self || !guard) return;
      // Contingency counts as success. With autorizado false and emContingencia true, steps 4 and
      // 5 are completed and the title is "NFC-e emitida em contingência".
      if (r.autorizado || r.emContingencia) {
        guard->completeStep(QStringLiteral("4"));
        guard->completeStep(QStringLiteral("5"));
        guard->finishSuccess({FiscalAction{QStringLiteral("Fechar"), {}, true, {}}}, mensagemSucesso(r),
                             r.protocolo.value_or(QString()), tituloSucesso(r));
        return;
      }
      auto c = contextoFalha(venda, r, amb);
      c.onTentarNovamente = [self, venda] {
        if (self) self->executarReenvioNfceComProgresso(venda);
      };
      // A refusal is pinned on step 4, and step 5 is left uncompleted.
      guard->failStep(QStringLiteral("4"), FiscalMessageResolver::resolve(c));
    });
  } catch (const std::exception& e) {
    // Catches only what reenviar throws before it returns.
    falhaGeral(QString::fromUtf8(e.what()));
  }
  return ctrl;
}
